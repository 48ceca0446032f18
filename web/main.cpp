#include "form1.h"

#include <emscripten/val.h>

using emscripten::val;

namespace {

void KeepForOffline()
{
    // Only where the browser offers it: over HTTPS, or on the machine itself.
    const val navigator = val::global("navigator");
    if (navigator["serviceWorker"].isUndefined())
        return;
    navigator["serviceWorker"]
        .call<val>("register", val("service-worker.js"))
        .call<void>("catch", val::module_property("OnNoOfflineCopy"));
}

}  // namespace

int main()
{
    // Lives as long as the page: the page's events call into it after main returns.
    static Form1 form(val::global("document")["body"]);
    KeepForOffline();
    return 0;
}
