#pragma once
#include "platform/PlayerRoot.h"

#include <QObject>
#include <QString>

// The player disk the program works on: its root, its file system as it was when it was
// chosen (writes go there only), its figures, and whether it is chosen. The device services
// write it, the order match also the projected use; the lists follow it through its signals,
// connected where the program is wired.
class ChosenPlayer : public QObject
{
    Q_OBJECT
public:
    static ChosenPlayer &instance();
    // No player and no figures, as at a fresh start (tests). The listeners stay.
    static void reset();

    // From the figures being shown until the player is forgotten.
    bool isChosen() const { return m_chosen; }
    // The root with its closing "/"; kept when the player is forgotten.
    const QString &drive() const { return m_drive; }
    const PlayerRoot &identity() const { return m_identity; }
    double totalBytes() const { return m_totalBytes; }
    double freeBytes() const { return m_freeBytes; }
    // The disk's allocation unit: each file takes whole ones. 1 until the disk has told it.
    qint64 allocationUnit() const { return m_allocationUnit; }
    void setAllocationUnit(qint64 bytes) { m_allocationUnit = bytes > 0 ? bytes : 1; }
    // The use the order match projects: the disk's own use and the order rows ready to go.
    double usedBytes() const { return m_usedBytes; }
    void setUsedBytes(double bytes) { m_usedBytes = bytes; }

    // Takes root as the player's root and records its file system as it is now.
    void take(const QString &root);
    void setFigures(double totalBytes, double freeBytes);
    void setChosen(bool chosen) { m_chosen = chosen; }
    // Chosen no more, nothing projected; the lists let go of it (forgotten).
    void forget();

    // Said once the window shows the player: its songs may be listed (chosen), the order
    // list is judged against its figures (figuresChanged).
    void announceChosen() { emit chosen(m_drive); }
    void announceFigures() { emit figuresChanged(); }

signals:
    void chosen(const QString &root);
    void forgotten();
    void figuresChanged();

private:
    bool m_chosen = false;
    QString m_drive;
    PlayerRoot m_identity;
    double m_totalBytes = 0;
    double m_freeBytes = 0;
    double m_usedBytes = 0;
    qint64 m_allocationUnit = 1;
};
