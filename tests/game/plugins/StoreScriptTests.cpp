/*
 * Checks the text format that scripts the simulated payment queue. One test reads a script that
 * uses every setting and then asks StepsFor what each payment would go through. The other feeds
 * bad lines and expects a message with the line's number, and a script object whose earlier delay
 * is still in place.
 */
#include "Platform/StoreKit/StoreScript.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using storekit::ParseStoreScript;
using storekit::StoreScript;

TEST(StoreScript, ReadsEverySetting)
{
    StoreScript script;
    std::string error;
    // Blank lines include a CRLF file's ("\r") and one of other white space.
    ASSERT_TRUE(ParseStoreScript("# demo\r\n\r\npayments off\nproduct a.b\n\n \v\f\nproduct c\noutcome a.b purchasing purchased\n"
                                 "outcome a.b cancel\nrequest-fail c  The network is down  \nleftover z restored\n"
                                 "delay 5",
                                 script, error))
        << error;
    EXPECT_FALSE(script.paymentsAllowed);
    EXPECT_EQ(script.products.size(), 2u);
    // The text runs to the end of the line, with the spaces around it trimmed but those inside
    // kept.
    EXPECT_EQ(script.requestFailures.at("c"), "The network is down");
    ASSERT_EQ(script.leftovers.size(), 1u);
    // The number is the transaction state: 3 stands for restored here, beside 1 for purchased and
    // 2 for failed in the checks below.
    EXPECT_EQ(script.leftovers[0].second, 3);
    EXPECT_EQ(script.delay, 5);
    // One list per payment, the last repeating; a known product without one buys; an unknown one fails.
    EXPECT_EQ(script.StepsFor("a.b", 0).size(), 2u);
    EXPECT_TRUE(script.StepsFor("a.b", 1)[0].cancelled);
    EXPECT_TRUE(script.StepsFor("a.b", 7)[0].cancelled);
    EXPECT_EQ(script.StepsFor("c", 0).back().state, 1);
    EXPECT_EQ(script.StepsFor("nobody", 0).back().state, 2);
}

TEST(StoreScript, ABadLineIsNamedAndChangesNothing)
{
    const struct
    {
        const char* text;
        const char* error;
    } cases[] = {
        {"payments maybe", "line 1: expected 'payments on' or 'payments off'"},
        {"product\n", "line 1: expected 'product ID'"},
        {"product a\noutcome a\n", "line 2: expected 'outcome ID STEP...'"},
        {"outcome a bought", "line 1: unknown step 'bought'"},
        {"outcome a state:x", "line 1: unknown step 'state:x'"},
        {"outcome a state:99999999999", "line 1: unknown step 'state:99999999999'"},
        {"request-fail a", "line 1: expected 'request-fail ID TEXT'"},
        {"leftover a failed", "line 1: expected 'leftover ID purchased|restored'"},
        {"\n\ndelay 0", "line 3: expected 'delay N' with N from 1 to 1000"},
        {"delay 3x", "line 1: expected 'delay N' with N from 1 to 1000"},
        {"refund a", "line 1: unknown setting 'refund'"},
    };
    for (const auto& c : cases)
    {
        StoreScript script;
        // A value unlike the others in this test, so that a parser writing to the script before
        // failing would show up in the delay.
        script.delay = 9;
        std::string error;
        EXPECT_FALSE(ParseStoreScript(c.text, script, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
        EXPECT_EQ(script.delay, 9);
    }
    std::string steps = "outcome a";
    // The <= adds one step more than the maximum: 65 steps where 64 are allowed.
    for (size_t i = 0; i <= StoreScript::kMaximumSteps; ++i)
        steps += " purchasing";
    StoreScript script;
    std::string error;
    EXPECT_FALSE(ParseStoreScript(steps, script, error));
    EXPECT_EQ(error, "line 1: more than 64 steps");
    // The explicit length of 11 keeps the zero byte and the "b" after it; built from the literal
    // alone, the string would end at "product a".
    EXPECT_FALSE(ParseStoreScript(std::string("product a\0b", 11), script, error));
    EXPECT_EQ(error, "line 1: a zero byte");
}
} // namespace
