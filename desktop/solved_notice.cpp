#include "solved_notice.h"

#include <QAccessible>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace {

// The longest a window manager is waited for after a dialog: it gives the
// activation back within milliseconds, or never where there is none.
constexpr int ActivationWait = 1000;

// The word, as a label inside the notification.
class NoticeLabel : public QAccessibleObject {
public:
    NoticeLabel(QObject* owner, SolvedNotice& notice) : QAccessibleObject(owner), notice(notice) {}

    QAccessibleInterface* parent() const override { return &notice; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text kind) const override
    {
        return kind == QAccessible::Name ? notice.Said() : QString();
    }
    QAccessible::Role role() const override { return QAccessible::StaticText; }
    QAccessible::State state() const override { return {}; }

private:
    SolvedNotice& notice;
};

}  // namespace

SolvedNotice::SolvedNotice(QObject* owner, QWidget* window)
    : QAccessibleObject(owner), window(window), fallback(new QTimer(owner))
{
    // The accessibility framework's, each gone with its object; found before
    // either is first told of.
    QAccessible::registerAccessibleInterface(this);
    label = new NoticeLabel(new QObject(owner), *this);
    QAccessible::registerAccessibleInterface(label);
    fallback->setSingleShot(true);
    fallback->setInterval(ActivationWait);
    QObject::connect(fallback, &QTimer::timeout, owner, [this] { Show(); });
    // Once the application has handled the activation whole: the window and its
    // focus told to screen readers first.
    QObject::connect(qApp, &QGuiApplication::focusWindowChanged, owner, [this] {
        if (pending && this->window->isActiveWindow())
            QTimer::singleShot(0, fallback, [this] { Show(); });
    });
}

QAccessibleInterface* SolvedNotice::parent() const
{
    return QAccessible::queryAccessibleInterface(window);
}

QAccessibleInterface* SolvedNotice::child(int index) const
{
    return index == 0 ? label : nullptr;
}

int SolvedNotice::indexOfChild(const QAccessibleInterface* child) const
{
    return child == label ? 0 : -1;
}

QAccessible::State SolvedNotice::state() const
{
    QAccessible::State state;
    state.invisible = pending || said.isEmpty();
    return state;
}

void SolvedNotice::Say(const QString& text)
{
    // A word still waiting is said before the next.
    if (pending)
        Show();
    said = text;
    pending = true;
    if (window->isActiveWindow())
        Show();
    else
        fallback->start();
}

void SolvedNotice::Show()
{
    if (!pending)
        return;
    pending = false;
    fallback->stop();
    // A screen reader may keep the label's last name.
    QAccessibleEvent named(label, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&named);
    QAccessibleEvent shown(this, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
}
