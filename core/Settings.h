#pragma once
#include <QString>
#include <optional>

// The program's settings file, "QuavermoorSet.ini" beside the program. Nothing is cached:
// every reader asks the file at each use.
namespace Settings {

QString filePath();
// Points every reader and writer at another file (tests).
void setFilePath(const QString &path);

// A key of the file with its reading way; SettingsKeys.h declares every key the program uses.
// The offered value is the one the program itself offers for the key (the default file, the
// dialog's restore buttons); a flag also reads as it when its text holds no number.
struct FlagKey
{
    const char *section;
    const char *name;
    bool offered;
};
struct LenientNumberKey
{
    const char *section;
    const char *name;
    std::optional<double> offered;
};
struct StrictNumberKey
{
    const char *section;
    const char *name;
    std::optional<int> offered;
};
struct TextKey
{
    const char *section;
    const char *name;
    const char *offered; // nullptr: none offered
};

// The four ways a reader takes a stored text.
QString readText(const QString &section, const QString &key);
// On when the text is strictly the number 1; absent, empty or not a number gives the
// offered value of the key as SettingsKeys.h declares it, off for a key it does not declare.
bool readFlag(const QString &section, const QString &key);
// The leading number of the text, 0 when there is none.
double readLenientNumber(const QString &section, const QString &key);
// The text strictly as a number, taken to the nearest 32-bit whole number; none when it holds no number.
std::optional<int> readStrictInt(const QString &section, const QString &key);

// A declared key read its own way, as the reader of that way above.
bool read(const FlagKey &key);
double read(const LenientNumberKey &key);
std::optional<int> read(const StrictNumberKey &key);
QString read(const TextKey &key);

// False when the value was not stored: it holds a CR or LF (see storable), or the file could
// not be read or written whole (the file then stays as it was).
bool write(const QString &section, const QString &key, const QString &value);
// A flag is stored as "1" or "0".
bool write(const FlagKey &key, bool on);
bool write(const TextKey &key, const QString &value);
// Whether a value can be stored for any key; unstorableText() tells the user why one cannot.
bool storable(const QString &value);
QString unstorableText();

} // namespace Settings
