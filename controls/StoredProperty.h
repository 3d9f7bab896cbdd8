#pragma once
#include <QLatin1String>
#include <utility>

// Keeps a stored property's new value and names it in the control's PropertyChanged, so the
// holding window saves it; the caller then redraws as that property needs.
template <typename Control, typename Member, typename Value>
void setStoredProperty(Control &control, Member &member, Value &&value, const char *name)
{
    member = std::forward<Value>(value);
    emit control.PropertyChanged(QLatin1String(name));
}
