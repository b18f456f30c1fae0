#include <gtest/gtest.h>

#include "native/SpacesRuntime/Journal.h"
#include "native/SpacesRuntime/ProspectiveCreateEvidence.h"
#include "tests/spaces/SpacesFixtures.h"

using namespace vantoro;
using namespace vantoro::testing;

namespace {

ProspectiveCreateEvidence evidence() { return stickyEvidence(); }

Snapshot created(const ProspectiveCreateEvidence& e, bool stickyOnNew) {
    Snapshot after = e.before;
    after.spaces.push_back(Space{30, 1, true});
    if (stickyOnNew) after.membership[window(43)] = {10, 30};
    return after;
}

TEST(ProspectiveCreateTest, StickyWindowsMayShowOnTheNewDesktop) {
    const auto e = evidence();
    EXPECT_EQ(e.validate("23A344", std::string(64, 'e')), std::set<Window>{window(43)});
    for (bool stickyOnNew : {false, true}) {
        EXPECT_NO_THROW(DurableJournal::prove(Command::create(1), e.before, created(e, stickyOnNew), e)) << stickyOnNew;
    }
    // An app window showing on the new desktop is not what a create does.
    Snapshot moved = created(e, false);
    moved.membership[window(41)] = {10, 30};
    EXPECT_EQ(journalErrorOf([&] { DurableJournal::prove(Command::create(1), e.before, moved, e); }), JournalError::Case::invalidProof);
    // Evidence on a move, or taken on another before-snapshot, proves nothing.
    EXPECT_EQ(journalErrorOf([&] { DurableJournal::prove(Command::move(window(41), 10, 12), e.before, e.before, e); }),
              JournalError::Case::invalidProof);
    EXPECT_EQ(journalErrorOf([&] { DurableJournal::prove(Command::create(1), created(e, false), created(e, false), e); }),
              JournalError::Case::invalidProof);
}

TEST(ProspectiveCreateTest, EvidenceChecks) {
    EXPECT_EQ(journalErrorOf([] { evidence().validate("23B000", std::string(64, 'e')); }), JournalError::Case::unqualified);
    EXPECT_EQ(journalErrorOf([] { evidence().validate("23A344", std::string(64, 'f')); }), JournalError::Case::unqualified);
    using Change = std::function<void(ProspectiveCreateEvidence&)>;
    const std::pair<const char*, Change> cases[] = {
        {"version 2", [](auto& e) { e.version = 2; }},
        {"a window without a tag", [](auto& e) { e.tags.pop_back(); }},
        {"a tag of an unknown window", [](auto& e) { e.tags.push_back({window(44), 1, 1}); }},
        {"two tags of one number", [](auto& e) { e.tags.push_back({window(43, 999), 1, 1}); }},
        {"reads that differ", [](auto& e) { e.tags[0].second = 0x3; }},
        {"a zero tag", [](auto& e) { e.tags[0] = {window(41), 0, 0}; }},
        {"a controlled sticky window", [](auto& e) { e.controlled.insert(window(43)); }},
    };
    for (const auto& [what, change] : cases) {
        auto e = evidence();
        change(e);
        EXPECT_EQ(journalErrorOf([&] { e.validate("23A344", std::string(64, 'e')); }), JournalError::Case::invalidProof) << what;
    }
}

using ProspectiveCreateRunTest = RunDirectoryTest;

TEST_F(ProspectiveCreateRunTest, EvidenceFromAnEarlierBuildStillOpens) {
    const auto e = evidence();  // recorded on build "23A344", whatever runs now
    Intent create = preparedIntent("0D6A1B60-AB20-4C8D-8E31-2A8C74B5D7E9", Command::create(1), e.before);
    create.prospectiveCreate = e;
    create.phase = IntentPhase::confirmed;
    create.after = created(e, true);
    store(ledgerOf({create}));
    EXPECT_NO_THROW(DurableJournal(run(), true));
    create.reverseOf = uuid("11111111-2222-4333-8444-555555555555");
    store(ledgerOf({create}));
    EXPECT_EQ(journalErrorOf([&] { DurableJournal(run(), true); }), JournalError::Case::corrupt);
}

}  // namespace
