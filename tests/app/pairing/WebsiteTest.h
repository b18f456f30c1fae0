#pragma once

#include <memory>
#include <string>

#include <QCoreApplication>
#include <nlohmann/json.hpp>

#include "native/App/pairing/MacHTTP.h"
#include "native/App/pairing/WebsiteClient.h"
#include "platform/tasks/SystemClock.h"
#include "tests/doubles/WebsiteDouble.h"
#include "tests/support/RunTask.h"
#include "tests/support/VantoroTest.h"

namespace vantoro::testing {

// A test against the website double over real HTTPS on loopback. Requests
// take real (millisecond) time, so the system clock stands in for the virtual
// one here: a virtual clock would let the 10-second deadline pass at once.
class WebsiteTest : public VantoroTest {
protected:
    void SetUp() override {
        VantoroTest::SetUp();
        platform::Clock::setCurrent(&platform::SystemClock::shared());
        site_ = std::make_unique<WebsiteDouble>();
        MacHTTP::trustOnlyForTesting(site_->trustAnchors());
    }

    void TearDown() override {
        // A finished request's deadline ends in a queued turn and its reply
        // is deleted later: let both happen before the test is over.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        site_.reset();
        VantoroTest::TearDown();
    }

    WebsiteDouble& site() { return *site_; }
    QUrl endpoint() const { return endpointURL(site_->origin()); }
    nlohmann::ordered_json post(const std::string& path, const nlohmann::ordered_json& body) {
        return runTask(postJSON(endpoint(), path, body));
    }

private:
    std::unique_ptr<WebsiteDouble> site_;
};

}  // namespace vantoro::testing
