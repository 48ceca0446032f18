#include "form1.h"

#include <emscripten/val.h>

using emscripten::val;

namespace {

// The page's policy takes a script's address only as a trusted type, made by the
// page's one policy; that policy is held here alone, for this one address.
val WorkerAddress()
{
    const val address("service-worker.js");
    const val trustedTypes = val::global("trustedTypes");
    // A browser without trusted types takes the plain string.
    if (trustedTypes.isUndefined())
        return address;
    val rules = val::object();
    rules.set("createScriptURL", val::global("String"));
    return trustedTypes.call<val>("createPolicy", val("zorivek"), rules).call<val>("createScriptURL", address);
}

void KeepForOffline()
{
    // Only where the browser offers it: over HTTPS, or on the machine itself.
    const val navigator = val::global("navigator");
    if (navigator["serviceWorker"].isUndefined())
        return;
    navigator["serviceWorker"]
        .call<val>("register", WorkerAddress())
        .call<void>("catch", val::module_property("OnNoOfflineCopy"));
}

}  // namespace

int main()
{
    // Lives as long as the page: the page's events call into it after main returns.
    static Form1 form(val::global("document").call<val>("querySelector", val("main")));
    KeepForOffline();
    return 0;
}
