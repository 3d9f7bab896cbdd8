#pragma once
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

// The stored properties of the program's own controls: name → value, kept with the window
// that holds the control. A value equal to its default is not stored; an absent name reads
// as its default. The bag remembers the order of reads and writes.
class PropertyBag
{
public:
    QVariant ReadProperty(const QString &name, const QVariant &defaultValue) const;
    void WriteProperty(const QString &name, const QVariant &value, const QVariant &defaultValue);

    // Puts a designed value in, as the window's saved form holds it.
    void set(const QString &name, const QVariant &value);
    bool contains(const QString &name) const;
    QVariant value(const QString &name) const;
    // Stored names in the order they were written.
    QStringList names() const;
    // Every name asked for by ReadProperty, in order; and by WriteProperty, stored or not.
    QStringList readOrder() const { return m_reads; }
    QStringList writeOrder() const { return m_writes; }

private:
    int indexOf(const QString &name) const;

    QVector<QPair<QString, QVariant>> m_values;
    mutable QStringList m_reads;
    QStringList m_writes;
};
