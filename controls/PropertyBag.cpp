/*
 * Keeps name-value pairs in insertion order and logs every name passed to ReadProperty and
 * WriteProperty.
 */
#include "controls/PropertyBag.h"

// A linear, case-insensitive search, so "caption" finds "Caption"; returns -1 when the name is
// absent.
int PropertyBag::indexOf(const QString &name) const
{
    for (int i = 0; i < m_values.size(); ++i)
        if (m_values[i].first.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant PropertyBag::ReadProperty(const QString &name, const QVariant &defaultValue) const
{
    // The name is logged even when it is absent.
    m_reads << name;
    const int i = indexOf(name);
    return i < 0 ? defaultValue : m_values[i].second;
}

void PropertyBag::WriteProperty(const QString &name, const QVariant &value, const QVariant &defaultValue)
{
    m_writes << name;
    const int i = indexOf(name);
    // Writing the default deletes any stored entry, so the bag keeps only non-default values.
    if (value == defaultValue) {
        if (i >= 0)
            m_values.removeAt(i);
        return;
    }
    set(name, value);
}

void PropertyBag::set(const QString &name, const QVariant &value)
{
    const int i = indexOf(name);
    // An existing entry keeps its first spelling of the name.
    if (i >= 0)
        m_values[i].second = value;
    else
        m_values.append({name, value});
}

bool PropertyBag::contains(const QString &name) const
{
    return indexOf(name) >= 0;
}

QVariant PropertyBag::value(const QString &name) const
{
    const int i = indexOf(name);
    return i < 0 ? QVariant() : m_values[i].second;
}

QStringList PropertyBag::names() const
{
    QStringList out;
    for (const auto &v : m_values)
        out << v.first;
    return out;
}
