#include <gtest/gtest.h>

#include "native/SpacesRuntime/Journal.h"
#include "native/SpacesRuntime/model/ProspectiveCreateEvidence.h"
#include "native/SpacesRuntime/model/ProspectiveStickyClassification.h"
#include "tests/spaces/SpacesFixtures.h"
#include "native/SpacesRuntime/retirements/RunRetirementReceipts.h"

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

TEST(ProspectiveCreateTest, TheClassificationProvesOneNewDesktopAndNothingElse) {
    const auto e = evidence();
    const ProspectiveStickyClassification classification{e.controlled, {window(43)}, true, e.qualification.digest()};
    EXPECT_EQ(classification.prove(1, e.before, created(e, false)), 30u);
    EXPECT_EQ(classification.prove(1, e.before, created(e, true)), 30u);

    struct Case {
        const char* what;
        std::function<void(ProspectiveStickyClassification&, Snapshot& before, Snapshot& after)> change;
        uint32_t display = 1;
    };
    const Window stranger = window(44);
    const Case cases[] = {
        {"not qualified", [](auto& c, auto&, auto&) { c.hostQualified = false; }},
        {"a digest that is not hex", [](auto& c, auto&, auto&) { c.qualificationDigest = std::string(64, 'x'); }},
        {"a window both controlled and sticky", [](auto& c, auto&, auto&) { c.sticky.insert(window(41)); }},
        {"a controlled window not shown before", [&](auto& c, auto&, auto&) { c.controlled.insert(stranger); }},
        {"a sticky window not shown before", [&](auto& c, auto&, auto&) { c.sticky.insert(stranger); }},
        {"no desktops before", [](auto&, auto& b, auto&) { b.spaces.clear(); }},
        {"129 desktops before", [](auto&, auto& b, auto& a) {
             for (uint64_t id = 100; b.spaces.size() < 129; ++id) b.spaces.push_back(Space{id, 1, true});
             a.spaces = b.spaces;
             a.spaces.push_back(Space{30, 1, true});
         }},
        {"a desktop id twice after", [](auto&, auto&, auto& a) { a.spaces.push_back(Space{30, 1, true}); }},
        {"a desktop without a display", [](auto&, auto& b, auto& a) { b.spaces[0].display = 0; a.spaces[0].display = 0; }},
        {"a window without a pid", [](auto&, auto& b, auto& a) {
             b.membership[window(45, 0)] = {10};
             a.membership[window(45, 0)] = {10};
         }},
        {"a window number twice", [](auto&, auto& b, auto& a) {
             b.membership[window(41, 701)] = {10};
             a.membership[window(41, 701)] = {10};
         }},
        {"a window on an unknown desktop", [](auto&, auto& b, auto& a) { b.membership[window(41)] = {99}; a.membership[window(41)] = {99}; }},
        {"no new desktop", [](auto&, auto& b, auto& a) { a.spaces = b.spaces; }},
        {"two new desktops", [](auto&, auto&, auto& a) { a.spaces.push_back(Space{31, 1, true}); }},
        {"a new fullscreen Space", [](auto&, auto&, auto& a) { a.spaces.back().ordinary = false; }},
        {"the new desktop on another display", [](auto&, auto&, auto& a) { a.spaces.back().display = 2; }, 1},
        {"the other desktops reordered", [](auto&, auto&, auto& a) { std::swap(a.spaces[0], a.spaces[1]); }},
        {"a window gone", [](auto&, auto&, auto& a) { a.membership.erase(window(42)); }},
        {"an app window on the new desktop", [](auto&, auto&, auto& a) { a.membership[window(41)] = {10, 30}; }},
        {"a sticky window leaving its desktop", [](auto&, auto&, auto& a) { a.membership[window(43)] = {30}; }},
        {"a sticky window of a fullscreen Space", [](auto&, auto& b, auto& a) {
             b.membership[window(43)] = {10, 12};
             a.membership[window(43)] = {10, 12, 30};
         }},
    };
    for (const auto& c : cases) {
        auto changed = classification;
        auto before = e.before;
        auto after = created(e, false);
        c.change(changed, before, after);
        EXPECT_EQ(journalErrorOf([&] { changed.prove(c.display, before, after); }), JournalError::Case::invalidProof) << c.what;
    }
}

TEST(ProspectiveCreateTest, TheQualificationMustBeAConsistentCalibration) {
    using Change = std::function<void(StickyHostQualification&)>;
    const std::pair<const char*, Change> cases[] = {
        {"an empty build", [](auto& q) { q.osBuild.clear(); }},
        {"a build of 128 characters", [](auto& q) { q.osBuild = std::string(128, '2'); }},
        {"a source digest in upper case", [](auto& q) { q.nativeSourceSHA256 = std::string(64, 'E'); }},
        {"no mask", [](auto& q) { q.mask = 0; }},
        {"another window when sticky", [](auto& q) { q.sticky.tags.window = window(91, 650); }},
        {"another window afterwards", [](auto& q) { q.normalAfter.tags.window = window(90, 651); }},
        {"sticky reads that differ", [](auto& q) { q.sticky.tags.second = 0x1; }},
        {"a zero tag", [](auto& q) { q.normalBefore.tags = {q.normalBefore.tags.window, 0, 0}; q.normalAfter.tags = q.normalBefore.tags; }},
        {"shown on all Spaces before", [](auto& q) { q.normalBefore.publicCanJoinAllSpaces = true; }},
        {"not shown on all Spaces when sticky", [](auto& q) { q.sticky.publicCanJoinAllSpaces = false; }},
        {"still shown on all Spaces after", [](auto& q) { q.normalAfter.publicCanJoinAllSpaces = true; }},
        {"normal tags that differ", [](auto& q) { q.normalAfter.tags.first = q.normalAfter.tags.second = 0x3; }},
        {"a mask bit on the normal window", [](auto& q) { q.mask |= 0x1; q.sticky.tags.first = q.sticky.tags.second = q.mask; }},
        {"a mask bit the sticky window lacks", [](auto& q) { q.mask |= 0x1000; }},
    };
    auto e = evidence();
    ASSERT_NO_THROW(e.qualification.validate());
    for (const auto& [what, change] : cases) {
        auto changed = evidence();
        change(changed.qualification);
        const auto& q = changed.qualification;
        EXPECT_EQ(journalErrorOf([&] { q.validate(); }), JournalError::Case::invalidProof) << what;
        EXPECT_EQ(journalErrorOf([&] { changed.validate(q.osBuild, q.nativeSourceSHA256); }), JournalError::Case::invalidProof) << what;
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
    EXPECT_NO_THROW(DurableJournal(run(), JournalOpening::existingOnly, RunRetirementReceipts::check()));
    create.reverseOf = uuid("11111111-2222-4333-8444-555555555555");
    store(ledgerOf({create}));
    EXPECT_EQ(journalErrorOf([&] { DurableJournal(run(), JournalOpening::existingOnly, RunRetirementReceipts::check()); }), JournalError::Case::corrupt);
}

}  // namespace
