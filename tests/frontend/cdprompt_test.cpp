/*
 * Shows the insert-CD prompt once per language, each time rewriting the registry file in a
 * temporary home, and checks the captured report.
 */
#include "frontend/cdprompt.h"

#include "host/win32/registry.h"
#include "support/report_capture.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

namespace {

TEST(InsertCdPrompt, WithoutADisplayItIsAMessageBoxInTheRegistryLanguage)
{
    struct Case {
        const char* language;
        const char* message;
    };
    // The German literal is split after \xDC because the C of CKEN is a hex digit and would extend
    // the escape; DUTCH expects the English text.
    constexpr Case kCases[] = {
        {"FRENCH", "VEUILLEZ INSERER LE CD QUORVEL RALLY DANS LE LECTEUR OU APPUYER SUR ECHAP"},
        {"GERMAN", "BITTE QUORVEL RALLY-CD INS LAUFWERK EINLEGEN ODER ESC DR\xDC" "CKEN"},
        {"ITALIAN", "INSERISCI IL CD DI QUORVEL RALLY NELL'UNIT\xC0 O PREMI ESC"},
        {"DUTCH", "PLEASE INSERT QUORVEL RALLY CD-ROM INTO DRIVE OR PRESS ESCAPE TO EXIT"},
    };
    TempHome home;
    for (const Case& c : kCases) {
        home.Write(kRegistryFileName, std::string("Language = ") + c.language + "\n");
        // Made anew on each pass, so text reported for an earlier language cannot satisfy these
        // checks.
        ReportCapture output;
        ShowInsertCdPrompt();
        EXPECT_TRUE(output.Has(c.message)) << c.language << "\n" << output.Text();
        EXPECT_TRUE(output.Has("Error Message")) << c.language;
    }
}

}  // namespace
