#include "start_messages.h"
#include "session_environment.h"

#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

QtMessageHandler previousHandler = nullptr;

// Until the toolkit has started, its messages wait: a start that fails says why in
// a line of its own, not in the toolkit's words, which end in advice to reinstall.
struct HeldMessage {
    QtMsgType type;
    // The context's texts are the toolkit's literals, which outlive the start.
    const char* file;
    int line;
    const char* function;
    const char* category;
    QString message;
};
bool starting = false;
std::vector<HeldMessage> held;

void Pass(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (previousHandler)
        previousHandler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

void HandleMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtFatalMsg) {
        // At start, this is the toolkit failing to open a platform for the window.
        // Where a display is named, its own messages tell what went wrong there;
        // where none is, they only say so at length.
        if (starting) {
            std::fprintf(stderr, "%s\n", StartFailedMessage().c_str());
            if (!NoDisplayNamed())
                for (const HeldMessage& earlier : held)
                    if (!AboutNoRuntimeFolder(earlier.message))
                        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(earlier.type,
                            QMessageLogContext(earlier.file, earlier.line, earlier.function, earlier.category),
                            earlier.message)));
        } else {
            std::fprintf(stderr, "zorivek: %s\n", message.toLocal8Bit().constData());
        }
        std::fflush(stderr);
        std::_Exit(EXIT_FAILURE);
    }
    if (starting) {
        held.push_back({type, context.file, context.line, context.function, context.category, message});
        return;
    }
    Pass(type, context, message);
}

}  // namespace

void ExitOnFatalMessages()
{
    starting = true;
    previousHandler = qInstallMessageHandler(HandleMessage);
}

void StartingIsOver()
{
    starting = false;
    for (const HeldMessage& message : held)
        if (!AboutNoRuntimeFolder(message.message))
            Pass(message.type, QMessageLogContext(message.file, message.line, message.function, message.category),
                 message.message);
    held.clear();
    held.shrink_to_fit();
}
