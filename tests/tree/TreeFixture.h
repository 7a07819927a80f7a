// Shared set-up of the model-tree tests: the add-on's code on a simulated host, with alerts recorded and the
// report log readable.
#pragma once

#include "foundation/CXMessageLog.h"
#include "services/LeastServices.h"
#include "services/Services.h"
#include "support/HostedAddOn.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class RecordingUi : public services::LeastUserInterface {
public:
    void Alert(services::AlertKind, const char* text) override { alerts.emplace_back(text ? text : ""); }
    std::vector<std::string> alerts;
};

class TreeFixture : public ::testing::Test {
protected:
    TreeFixture() : ui_(ui) {}
    // What the report window shows plus the line still being built.
    std::string LogText() { return addOn.Host().ReportText() + gMessageLog.GetCurrentLine().GetText(); }
    void ClearLog() {
        gMessageLog.EndLine();
        addOn.Host().ClearReport();
    }

    HostedAddOn addOn;
    RecordingUi ui;

private:
    services::ScopedService<services::UserInterface> ui_;
};
