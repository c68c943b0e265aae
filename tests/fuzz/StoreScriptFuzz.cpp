// The player's --store reader on outside bytes: a script that parses has bounded outcome lists and
// runs one purchase of each product it names through the store plug-in to its end; one that does
// not gives one "line N: reason".

#include "tests/fuzz/FuzzTarget.h"

#include "game/plugins/PluginEntryPoints.h"
#include "Platform/StoreKit/PaymentQueue.h"
#include "Platform/StoreKit/StoreScript.h"

#include <string>

TOVAK_FUZZ_TARGET(store_script)
{
    TovakFuzz::QuietEngineOutput();
    const std::string text(reinterpret_cast<const char*>(data), size);
    storekit::StoreScript script;
    std::string error;
    if (!storekit::ParseStoreScript(text, script, error))
    {
        TOVAK_FUZZ_CHECK(error.rfind("line ", 0) == 0);
        return 0;
    }
    TOVAK_FUZZ_CHECK(script.delay >= 1 && script.delay <= storekit::StoreScript::kMaximumDelay);
    for (const auto& [product, lists] : script.outcomes)
        for (const auto& steps : lists)
            TOVAK_FUZZ_CHECK(!steps.empty() && steps.size() <= storekit::StoreScript::kMaximumSteps);
    storekit::PaymentQueue& queue = storekit::PaymentQueue::defaultQueue();
    queue.configure(script);
    int purchases = 0;
    for (const std::string& product : script.products)
    {
        if (++purchases > 4)
            break;
        InitStore();
        if (BuyItem(product.c_str()))
        {
            // An answer, each step of the payment, and a re-delivery fit in these pumps.
            const int pumps = script.delay * static_cast<int>(storekit::StoreScript::kMaximumSteps + 3);
            for (int i = 0; i < pumps && CheckTransaction(); ++i)
                storekit::PaymentQueue::pump();
            const int result = ResultTranscation();
            TOVAK_FUZZ_CHECK(result >= 0 && result <= 2);
        }
        CloseStore();
    }
    queue.configure(storekit::StoreScript());
    return 0;
}
