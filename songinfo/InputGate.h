#pragma once
#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

// While it lives, the user's input reaches only the given controls: work that waits with window
// events running takes no other input, yet can be ended from those controls. Everything else
// runs, the window's close request (its close box) included.
class InputGate : public QObject
{
public:
    explicit InputGate(const QList<QWidget *> &open);
    ~InputGate() override;
    InputGate(const InputGate &) = delete;
    InputGate &operator=(const InputGate &) = delete;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QList<QPointer<QWidget>> m_open;
};
