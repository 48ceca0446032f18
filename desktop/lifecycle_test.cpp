/*
 * Runs the window under the program's own event loop and checks how it is set up, how it ends, and
 * that it leaves the X server free. The tests share the one application that QTEST_MAIN makes,
 * configured before the first of them. Two of them queue their clicks and closes as zero timers
 * before exec(), beside a ten-second timer that ends a stuck loop with a status of its own. The
 * X11 test asks over a second connection to the server, where a missing reply is the sign that
 * somebody holds it.
 */
#include "application.h"
#include "form1.h"

#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <utility>

#ifdef ZORIVEK_X11
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <poll.h>
#endif

namespace {

// A window whose third cell write fails, as a broken control would.
class FailingForm : public Form1 {
public:
    void SetCellText(int cell, std::u16string_view text) override
    {
        // Throws ahead of the base call, so cell 41 never gets its text, which the test looks for.
        if (cell == 41)
            throw std::runtime_error("cell 41 refused its text");
        Form1::SetCellText(cell, text);
    }
};

#ifdef ZORIVEK_X11

// A client of the X server of its own, beside the toolkit's: none is served while
// another holds the server.
class OtherClient {
public:
    // xcb_connect() hands back an object even when it fails, so the error is looked for in
    // Answered() and the destructor needs no check. The null name takes the display from DISPLAY.
    OtherClient() : connection(xcb_connect(nullptr, nullptr)) {}
    ~OtherClient() { xcb_disconnect(connection); }
    OtherClient(const OtherClient&) = delete;
    OtherClient& operator=(const OtherClient&) = delete;

    // One round trip to the server: true only for a reply in time, false for a broken connection,
    // an error or the deadline passed.
    bool Answered(int milliseconds)
    {
        if (xcb_connection_has_error(connection))
            return false;
        const xcb_get_input_focus_cookie_t asked = xcb_get_input_focus(connection);
        xcb_flush(connection);
        const QDeadlineTimer deadline(milliseconds);
        pollfd readable{xcb_get_file_descriptor(connection), POLLIN, 0};
        // Looks before it waits, since the reply may already be in xcb's queue and the descriptor
        // would then stay silent. Once the deadline has passed, poll() gets a timeout of 0 and no
        // longer waits.
        do {
            void* reply = nullptr;
            xcb_generic_error_t* error = nullptr;
            if (xcb_poll_for_reply(connection, asked.sequence, &reply, &error)) {
                const bool answered = reply != nullptr;
                std::free(error);
                std::free(reply);
                return answered;
            }
        } while (poll(&readable, 1, static_cast<int>(deadline.remainingTime())) > 0);
        // Lets xcb drop a late reply instead of keeping it in its queue as long as the connection
        // lives.
        xcb_discard_reply(connection, asked.sequence);
        return false;
    }

    // Whether the window manager tells a window's frame before it is mapped, as
    // fluxbox 1.3.7 (Debian 13) does and 1.3.5 (Debian 12) does not.
    bool ManagerTellsFrameInAdvance()
    {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        const xcb_window_t probe = xcb_generate_id(connection);
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, probe, screen->root, 0, 0, 10, 10, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        xcb_client_message_event_t request{};
        request.response_type = XCB_CLIENT_MESSAGE;
        request.format = 32;
        request.window = probe;
        request.type = Atom("_NET_REQUEST_FRAME_EXTENTS");
        // Goes to the root window with the substructure masks, which is how a request reaches the
        // window manager. The wait for the next atom's reply flushes it.
        xcb_send_event(connection, 0, screen->root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&request));
        const xcb_atom_t extents = Atom("_NET_FRAME_EXTENTS");
        bool told = false;
        for (const QDeadlineTimer deadline(1000); !told && !deadline.hasExpired(); QThread::msleep(10)) {
            auto* reply = xcb_get_property_reply(
                connection, xcb_get_property(connection, 0, probe, extents, XCB_ATOM_CARDINAL, 0, 4), nullptr);
            // Four 32-bit widths make 16 bytes; while the property is missing the length is 0 and
            // the loop asks again.
            told = reply && xcb_get_property_value_length(reply) == 16;
            std::free(reply);
        }
        xcb_destroy_window(connection, probe);
        xcb_flush(connection);
        return told;
    }

private:
    xcb_atom_t Atom(const char* name)
    {
        auto* reply = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        return atom;
    }

    xcb_connection_t* connection;
};

// Calls back as the window's show() ends. Qt asks the filter installed last first:
// this one hears of it before the game's own.
class AtShowsEnd : public QObject {
public:
    AtShowsEnd(QWidget& window, std::function<void()> then) : then(std::move(then)) { window.installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ShowToParent)
            then();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> then;
};

#endif

}  // namespace

class LifecycleTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void applicationKnowsItsNameVersionAndIcon();
    void closingTheWindowEndsTheProgram();
    void failingControlIsReportedAndEndsTheProgram();
    void aWindowGoneRightAfterShowLeavesTheServerFree();
};

void LifecycleTest::initTestCase()
{
    ConfigureApplication(*qApp);
}

void LifecycleTest::applicationKnowsItsNameVersionAndIcon()
{
    QCOMPARE(QCoreApplication::applicationVersion(), QStringLiteral("1.00"));
    QCOMPARE(QGuiApplication::applicationDisplayName(), QStringLiteral("Зоривек"));
    QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("io.github.zorivek.Zorivek"));
    QVERIFY(!QGuiApplication::windowIcon().isNull());
    // An icon can be non-null and still have no picture, as with a file that cannot be read.
    QVERIFY(!QGuiApplication::windowIcon().pixmap(64).isNull());
    // translate() gives back the source text when it finds no translation, so without the
    // toolkit's Russian texts this would read Cancel.
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Отмена"));
}

void LifecycleTest::closingTheWindowEndsTheProgram()
{
    Form1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Has to fire inside exec(): a quit asked for before the loop starts is lost.
    QTimer::singleShot(0, &form, &QWidget::close);
    QTimer::singleShot(10000, [] { QCoreApplication::exit(123); });
    QCOMPARE(QCoreApplication::exec(), EXIT_SUCCESS);
    QVERIFY(!form.isVisible());
    QVERIFY(!QApplication::activeModalWidget());
}

void LifecycleTest::failingControlIsReportedAndEndsTheProgram()
{
    FailingForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    QString reported;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // With no message box on top, nothing is recorded and the comparisons at the end fail.
    const auto closeReport = [&reported, &icon] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            reported = box->text();
            icon = box->icon();
            box->accept();
        }
    };
    const auto answer = [&closeReport] {
        if (auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget())) {
            dialog->setTextValue(QStringLiteral("снег"));
            // The report opens when the reply is carried out, after this returns.
            QTimer::singleShot(0, closeReport);
            dialog->accept();
        }
    };
    // The answer is queued before the click because the click may not return until the dialog has
    // closed. The dialog's own loop can then run the answer, and the report's loop closeReport in
    // turn.
    QTimer::singleShot(0, [&form, &answer] {
        QTimer::singleShot(0, answer);
        QTest::mouseClick(form.ClueButton(5), Qt::LeftButton);
    });
    // Runs the program's own event loop, which the failure must end.
    QTimer::singleShot(10000, [] { QCoreApplication::exit(123); });
    const int status = QCoreApplication::exec();

    QCOMPARE(status, EXIT_FAILURE);
    QCOMPARE(reported, QStringLiteral("cell 41 refused its text"));
    QCOMPARE(icon, QMessageBox::Critical);
    // Processing stopped at the failing step.
    QVERIFY(form.ClueButton(5)->isHidden());
    QCOMPARE(form.Cell(39)->text(), QStringLiteral("С"));
    QCOMPARE(form.Cell(40)->text(), QStringLiteral("Н"));
    QCOMPARE(form.Cell(41)->text(), QString());
    QCOMPARE(form.Cell(42)->text(), QStringLiteral("Г"));
}

// Where the window manager tells no frame in advance, the window holds the X server
// while it is mapped; it must let go within its show(), whatever comes next.
void LifecycleTest::aWindowGoneRightAfterShowLeavesTheServerFree()
{
#ifndef ZORIVEK_X11
    QSKIP("only X11 has a server to hold");
#else
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server and a window manager that tells no frame in advance (desktop_lifecycle_fluxbox)");
    // Connected first: a held server takes no new client either.
    OtherClient other;
    // Without this first answer, an unreachable server would later pass for a held one.
    QVERIFY(other.Answered(5000));
    if (other.ManagerTellsFrameInAdvance())
        QSKIP("the window manager tells the frame in advance: no window holds the server under it");
    bool heldAsShown = false;
    {
        Form1 form;
        // Runs inside show(), where a server that stays silent for 300 ms counts as held. Declared
        // after the form, the watch goes first.
        AtShowsEnd watch(form, [&] { heldAsShown = !other.Answered(300); });
        form.show();
    }
    QVERIFY2(heldAsShown, "the server was not held as the window was mapped: its manager told the frame in advance");
    // The test has run no event loop since show(), so a release left to a later event would fail
    // here.
    QVERIFY2(other.Answered(5000), "the window has gone and the X server is still held");
#endif
}

QTEST_MAIN(LifecycleTest)
#include "lifecycle_test.moc"
