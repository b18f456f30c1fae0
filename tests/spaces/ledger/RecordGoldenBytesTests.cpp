#include <gtest/gtest.h>

#include "platform/encoding/JsonWriter.h"
#include "tests/spaces/JournalRecordSamples.h"
#include "tests/spaces/ReceiptSamples.h"
#include "tests/spaces/RecordSamples.h"

using namespace vantoro;
using namespace vantoro::testing;

namespace {

// The exact stored bytes of a ledger holding a record of every kind the run
// journal keeps, and of both retirement receipts. A change to any field list
// that moves, renames or re-encodes a key shows here.
TEST(RecordGoldenBytesTest, StoredRecordsKeepTheirExactBytes) {
    struct Case {
        const char* what;
        std::string written;
        const char* expected;
    };
    const Case cases[] = {
        {"ledger", sampleFullLedger().encode(),
        R"golden({"format":2,"run":"5B0C7E0A-6A37-4C1E-9A44-2F1D9E3B7C10","intents":[{"id":"6B0C7E0A-6A37-4C1E-9A44-2)golden"
        R"golden(F1D9E3B7C10","command":{"move":{"_0":{"id":41,"pid":700,"processEpoch":1700000000000000},"from":10,")golden"
        R"golden(to":11}},"before":{"spaces":[{"id":10,"display":1,"ordinary":true},{"id":11,"display":1,"ordinary":t)golden"
        R"golden(rue},{"id":12,"display":1,"ordinary":false},{"id":20,"display":2,"ordinary":true}],"membership":[{"i)golden"
        R"golden(d":41,"pid":700,"processEpoch":1700000000000000},[10],{"id":42,"pid":700,"processEpoch":170000000000)golden"
        R"golden(0000},[11]]},"authority":{"generation":7,"inputEpoch":3,"leaseValid":true},"reverseOf":"7B0C7E0A-6A3)golden"
        R"golden(7-4C1E-9A44-2F1D9E3B7C10","phase":"confirmed","after":{"spaces":[{"id":10,"display":1,"ordinary":tru)golden"
        R"golden(e},{"id":11,"display":1,"ordinary":true},{"id":12,"display":1,"ordinary":false},{"id":20,"display":2)golden"
        R"golden(,"ordinary":true}],"membership":[{"id":41,"pid":700,"processEpoch":1700000000000000},[11],{"id":42,")golden"
        R"golden(pid":700,"processEpoch":1700000000000000},[11]]},"compatLease":{"space":11,"token":-3},"relinquished)golden"
        R"golden(":false,"setupNoDispatch":{"proofVersion":2,"previousPhase":"effectUnknown","sourceJournal":"eyJmb3J)golden"
        R"golden(tYXQiOjF9AP8=","sourceJournalSHA256":"6d46e7a02f3186450a97bfa2ef78e952b30a12ac78b2ad42d4f87778c52170)golden"
        R"golden(78","legacy":{"sourceBridgeSHA256":"bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb)golden"
        R"golden(","signedManifestSHA256":"cccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccc"},"observ)golden"
        R"golden(ation":{"spaces":[{"id":10,"display":1,"ordinary":true},{"id":11,"display":1,"ordinary":true},{"id":)golden"
        R"golden(12,"display":1,"ordinary":false},{"id":20,"display":2,"ordinary":true}],"windows":[{"window":{"id":4)golden"
        R"golden(1,"pid":700,"processEpoch":1700000000000000},"membership":[10]},{"window":{"id":42,"pid":700,"proces)golden"
        R"golden(sEpoch":1700000000000000},"membership":[11]}],"allWindowIDs":[41,42,77],"firstWindowIDs":[41,42,77],)golden"
        R"golden("twoCompletePasses":true},"sourceFrame":{"x":1,"y":2,"width":300,"height":400},"targetCompatibility")golden"
        R"golden(:-7,"authority":{"generation":7,"inputEpoch":3,"leaseValid":false},"missingHistoricalWindows":[{"id")golden"
        R"golden(:44,"pid":700,"processEpoch":1700000000000000},{"id":45,"pid":9,"processEpoch":10}]},"moveQualificat)golden"
        R"golden(ion":{"originalFrame":{"x":1,"y":2,"width":3,"height":4},"acceptedFrame":{"x":5,"y":6,"width":7,"hei)golden"
        R"golden(ght":8},"nativeResult":{"moved":1,"status":-2},"observation":{"spaces":[{"id":10,"display":1,"ordina)golden"
        R"golden(ry":true},{"id":11,"display":1,"ordinary":true},{"id":12,"display":1,"ordinary":false},{"id":20,"dis)golden"
        R"golden(play":2,"ordinary":true}],"windows":[{"window":{"id":41,"pid":700,"processEpoch":1700000000000000},")golden"
        R"golden(membership":[10]},{"window":{"id":42,"pid":700,"processEpoch":1700000000000000},"membership":[11]}],)golden"
        R"golden("allWindowIDs":[41,42,77],"firstWindowIDs":[41,42,77],"twoCompletePasses":true}},"localCreateAbandon)golden"
        R"golden(ment":{"historicalOutcome":"unknown","observation":{"spaces":[{"id":10,"display":1,"ordinary":true},)golden"
        R"golden({"id":11,"display":1,"ordinary":true},{"id":12,"display":1,"ordinary":false},{"id":20,"display":2,"o)golden"
        R"golden(rdinary":true}],"windows":[{"window":{"id":41,"pid":700,"processEpoch":1700000000000000},"membership)golden"
        R"golden(":[10]},{"window":{"id":42,"pid":700,"processEpoch":1700000000000000},"membership":[11]}],"allWindow)golden"
        R"golden(IDs":[41,42,77],"firstWindowIDs":[41,42,77],"twoCompletePasses":true},"localAuthority":{"generation")golden"
        R"golden(:8,"inputEpoch":4},"changedHistoricalWindows":[{"id":41,"pid":700,"processEpoch":1700000000000000}],)golden"
        R"golden("removedHistoricalSpaces":[11,20]},"localCreateReview":{"space":21,"observation":{"spaces":[{"id":10)golden"
        R"golden(,"display":1,"ordinary":true},{"id":11,"display":1,"ordinary":true},{"id":12,"display":1,"ordinary":)golden"
        R"golden(false},{"id":20,"display":2,"ordinary":true}],"windows":[{"window":{"id":41,"pid":700,"processEpoch")golden"
        R"golden(:1700000000000000},"membership":[10]},{"window":{"id":42,"pid":700,"processEpoch":1700000000000000},)golden"
        R"golden("membership":[11]}],"allWindowIDs":[41,42,77],"firstWindowIDs":[41,42,77],"twoCompletePasses":true},)golden"
        R"golden("localAuthority":{"generation":8,"inputEpoch":4},"trackedWindows":2,"unboundSurfaces":1,"missingWind)golden"
        R"golden(ows":[{"id":46,"pid":700,"processEpoch":1700000000000000}]},"prospectiveCreate":{"version":1,"before)golden"
        R"golden(":{"spaces":[{"id":10,"display":1,"ordinary":true},{"id":12,"display":1,"ordinary":false}],"membersh)golden"
        R"golden(ip":[{"id":41,"pid":700,"processEpoch":1700000000000000},[10],{"id":42,"pid":700,"processEpoch":1700)golden"
        R"golden(000000000000},[10],{"id":43,"pid":700,"processEpoch":1700000000000000},[10]]},"controlled":[{"id":41)golden"
        R"golden(,"pid":700,"processEpoch":1700000000000000},{"id":42,"pid":700,"processEpoch":1700000000000000}],"qu)golden"
        R"golden(alification":{"osBuild":"23A344","nativeSourceSHA256":"eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee)golden"
        R"golden(eeeeeeeeeeeeeeeeeee","mask":2048,"normalBefore":{"publicCanJoinAllSpaces":false,"tags":{"window":{"i)golden"
        R"golden(d":90,"pid":650,"processEpoch":1700000000000000},"first":1,"second":1}},"sticky":{"publicCanJoinAllS)golden"
        R"golden(paces":true,"tags":{"window":{"id":90,"pid":650,"processEpoch":1700000000000000},"first":2049,"secon)golden"
        R"golden(d":2049}},"normalAfter":{"publicCanJoinAllSpaces":false,"tags":{"window":{"id":90,"pid":650,"process)golden"
        R"golden(Epoch":1700000000000000},"first":1,"second":1}}},"tags":[{"window":{"id":41,"pid":700,"processEpoch")golden"
        R"golden(:1700000000000000},"first":1,"second":1},{"window":{"id":42,"pid":700,"processEpoch":170000000000000)golden"
        R"golden(0},"first":2,"second":2},{"window":{"id":43,"pid":700,"processEpoch":1700000000000000},"first":2049,)golden"
        R"golden("second":2049}]},"localReverseReview":{"version":1,"selected":"11111111-2222-4333-8444-555555555555")golden"
        R"golden(,"sourceJournal":"am91cm5hbCBieXRlcw==","sourceSHA256":"dddddddddddddddddddddddddddddddddddddddddddd)golden"
        R"golden(dddddddddddddddddddd","observation":{"spaces":[{"id":10,"display":1,"ordinary":true},{"id":11,"displ)golden"
        R"golden(ay":1,"ordinary":true},{"id":12,"display":1,"ordinary":false},{"id":20,"display":2,"ordinary":true}])golden"
        R"golden(,"windows":[{"window":{"id":41,"pid":700,"processEpoch":1700000000000000},"membership":[10]},{"windo)golden"
        R"golden(w":{"id":42,"pid":700,"processEpoch":1700000000000000},"membership":[11]}],"allWindowIDs":[41,42,77])golden"
        R"golden(,"firstWindowIDs":[41,42,77],"twoCompletePasses":true},"local":{"generation":8,"inputEpoch":4},"fres)golden"
        R"golden(hMoves":[{"window":{"id":41,"pid":700,"processEpoch":1700000000000000},"from":11,"to":10}],"skipped")golden"
        R"golden(:[42,"moved by the user"]},"moveDispatch":{"stage":"returned","result":{"moved":1,"status":-2}},"loc)golden"
        R"golden(alRecoveryRetirement":{"version":1,"selected":"21111111-2222-4333-8444-555555555555","parentRun":"31)golden"
        R"golden(111111-2222-4333-8444-555555555555","parentSelected":"41111111-2222-4333-8444-555555555555","parentS)golden"
        R"golden(ourceSHA256":"eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee","sourceJournal":"Y2h)golden"
        R"golden(pbGQgam91cm5hbA==","sourceSHA256":"ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff")golden"
        R"golden(,"observation":{"spaces":[{"id":10,"display":1,"ordinary":true},{"id":11,"display":1,"ordinary":true)golden"
        R"golden(},{"id":12,"display":1,"ordinary":false},{"id":20,"display":2,"ordinary":true}],"windows":[{"window")golden"
        R"golden(:{"id":41,"pid":700,"processEpoch":1700000000000000},"membership":[10]},{"window":{"id":42,"pid":700)golden"
        R"golden(,"processEpoch":1700000000000000},"membership":[11]}],"allWindowIDs":[41,42,77],"firstWindowIDs":[41)golden"
        R"golden(,42,77],"twoCompletePasses":true},"local":{"generation":8,"inputEpoch":4},"historicalOutcome":"confi)golden"
        R"golden(rmed"}},{"id":"9B0C7E0A-6A37-4C1E-9A44-2F1D9E3B7C10","command":{"create":{"display":2}},"before":{"s)golden"
        R"golden(paces":[{"id":10,"display":1,"ordinary":true},{"id":11,"display":1,"ordinary":true},{"id":12,"displa)golden"
        R"golden(y":1,"ordinary":false},{"id":20,"display":2,"ordinary":true}],"membership":[{"id":41,"pid":700,"proc)golden"
        R"golden(essEpoch":1700000000000000},[10],{"id":42,"pid":700,"processEpoch":1700000000000000},[11]]},"authori)golden"
        R"golden(ty":{"generation":7,"inputEpoch":3,"leaseValid":true},"phase":"prepared"}],"frames":[{"id":"8B0C7E0A)golden"
        R"golden(-6A37-4C1E-9A44-2F1D9E3B7C10","window":{"id":42,"pid":700,"processEpoch":1700000000000000},"space":1)golden"
        R"golden(1,"original":{"x":10,"y":30,"width":640,"height":480},"requested":{"x":5.5,"y":-6,"width":700,"heigh)golden"
        R"golden(t":500},"applied":{"x":5.5,"y":-6,"width":700,"height":500},"restored":true,"phase":"confirmed","mov)golden"
        R"golden(eRestoreOf":"6B0C7E0A-6A37-4C1E-9A44-2F1D9E3B7C10","dispatchFrame":{"x":5,"y":-6,"width":701,"height)golden"
        R"golden(":499.25}},{"id":"AB0C7E0A-6A37-4C1E-9A44-2F1D9E3B7C10","window":{"id":43,"pid":700,"processEpoch":1)golden"
        R"golden(700000000000000},"space":0,"original":{"x":100,"y":100,"width":800,"height":600},"requested":{"x":75)golden"
        R"golden(6,"y":0,"width":756,"height":982},"restored":false,"phase":"prepared"}],"ownedDisplay":{"binding":{")golden"
        R"golden(id":"3C2B1A09-8F7E-4D6C-9B5A-493827160504","physical":1,"serial":5,"ownerPID":100,"ownerBirth":17000)golden"
        R"golden(00000000000,"mode":{"width":1920,"height":1080,"pixelWidth":3840,"pixelHeight":2160,"modeID":7},"bou)golden"
        R"golden(nds":[[0,0],[1920,1080]],"source":{"window":{"id":51,"pid":800,"processEpoch":1700000000000000},"spa)golden"
        R"golden(ce":12},"generation":1,"inputEpoch":6,"width":1920,"height":1080,"scale":2,"osBuild":"23A344","sourc)golden"
        R"golden(eSHA256":"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa","recoveryIdentity":{"min)golden"
        R"golden(imumReader":108,"hostUUID":"host-uuid","physicalUUID":"physical-uuid"}},"dispatchArmed":true,"cancel)golden"
        R"golden(ledBeforeDispatch":false,"surface":9,"surfaceUUID":"0F1E2D3C-4B5A-4968-8776-A5B4C3D2E1F0","ownedPrei)golden"
        R"golden(mage":"eyJzdGF0ZXMiOlt7ImhlaWdodCI6MTA4MCwiaWQiOjEsIm1haW4iOjEsIm1pcnJvciI6OSwibW9kZUhlaWdodCI6MTA4M)golden"
        R"golden(CwibW9kZUlEIjo3LCJtb2RlV2lkdGgiOjE5MjAsInBpeGVsSGVpZ2h0IjoyMTYwLCJwaXhlbFdpZHRoIjozODQwLCJ3aWR0aCI6M)golden"
        R"golden(TkyMCwieCI6MCwieSI6MH0seyJoZWlnaHQiOjEwODAsImlkIjo5LCJtYWluIjowLCJtaXJyb3IiOjAsIm1vZGVIZWlnaHQiOjEwO)golden"
        R"golden(DAsIm1vZGVJRCI6NywibW9kZVdpZHRoIjoxOTIwLCJwaXhlbEhlaWdodCI6MjE2MCwicGl4ZWxXaWR0aCI6Mzg0MCwid2lkdGgiO)golden"
        R"golden(jE5MjAsIngiOjAsInkiOjB9XX0=","released":{"physical":1,"retiredSurface":9,"retiredUUID":"0F1E2D3C-4B5)golden"
        R"golden(A-4968-8776-A5B4C3D2E1F0","mode":{"width":1920,"height":1080,"pixelWidth":3840,"pixelHeight":2160,"m)golden"
        R"golden(odeID":7},"bounds":[[0,0],[1920,1080]],"physicalMain":true,"physicalMirror":0,"online":[1]}}})golden"},
        {"fullscreen retirement receipt", platform::JsonWriter::write(sampleFullscreenRetirement().toJson()),
        R"golden({"foreground":{"pid":800,"birth":1700000000000001,"space":12},"format":2,"minimumReader":108,"direct)golden"
        R"golden(oryID":"C1111111-2222-4333-8444-555555555555","journalRun":"5B0C7E0A-6A37-4C1E-9A44-2F1D9E3B7C10","p)golden"
        R"golden(ins":{"intents.json":"1111111111111111111111111111111111111111111111111111111111111111","teardown.js)golden"
        R"golden(on":"2222222222222222222222222222222222222222222222222222222222222222"},"physicalUUID":"physical-uui)golden"
        R"golden(d","reads":[{"uptime":10.5,"ownerAbsent":true,"ownerProof":{"ownerPID":100,"ownerBirth":170000000000)golden"
        R"golden(0000,"firstStatus":-1,"firstBytes":0,"secondStatus":-1,"secondBytes":0,"controlPID":200,"controlEntr)golden"
        R"golden(yPID":200,"controlStatus":0,"controlBytes":64,"controlBirth":5,"uid":501},"physical":{"id":1,"uuid":)golden"
        R"golden("physical-uuid","mode":{"width":1920,"height":1080,"pixelWidth":3840,"pixelHeight":2160,"modeID":7},)golden"
        R"golden("bounds":[[0,0],[1920,1080]],"main":true,"mirror":0,"current":3},"online":[{"id":1,"uuid":"physical-)golden"
        R"golden(uuid"},{"id":4,"uuid":"other-uuid"}],"raw":{"spaces":[{"id":10,"display":1,"ordinary":true},{"id":11)golden"
        R"golden(,"display":1,"ordinary":true},{"id":12,"display":1,"ordinary":false},{"id":20,"display":2,"ordinary")golden"
        R"golden(:true}],"windows":[{"window":{"id":41,"pid":700,"processEpoch":1700000000000000},"membership":[10]},)golden"
        R"golden({"window":{"id":42,"pid":700,"processEpoch":1700000000000000},"membership":[11]}],"allWindowIDs":[41)golden"
        R"golden(,42,77],"firstWindowIDs":[41,42,77],"twoCompletePasses":true}},{"uptime":11.75,"ownerAbsent":true,"o)golden"
        R"golden(wnerProof":{"ownerPID":100,"ownerBirth":1700000000000000,"firstStatus":-1,"firstBytes":0,"secondStat)golden"
        R"golden(us":-1,"secondBytes":0,"controlPID":200,"controlEntryPID":200,"controlStatus":0,"controlBytes":64,"c)golden"
        R"golden(ontrolBirth":5,"uid":501},"physical":{"id":1,"uuid":"physical-uuid","mode":{"width":1920,"height":10)golden"
        R"golden(80,"pixelWidth":3840,"pixelHeight":2160,"modeID":7},"bounds":[[0,0],[1920,1080]],"main":true,"mirror)golden"
        R"golden(":0,"current":3},"online":[{"id":1,"uuid":"physical-uuid"},{"id":4,"uuid":"other-uuid"}],"raw":{"spa)golden"
        R"golden(ces":[{"id":10,"display":1,"ordinary":true},{"id":11,"display":1,"ordinary":true},{"id":12,"display")golden"
        R"golden(:1,"ordinary":false},{"id":20,"display":2,"ordinary":true}],"windows":[{"window":{"id":41,"pid":700,)golden"
        R"golden("processEpoch":1700000000000000},"membership":[10]},{"window":{"id":42,"pid":700,"processEpoch":1700)golden"
        R"golden(000000000000},"membership":[11]}],"allWindowIDs":[41,42,77],"firstWindowIDs":[41,42,77],"twoComplete)golden"
        R"golden(Passes":true}}],"reviewerManifest":"eyJmaWxlcyI6e319CgE=","reviewerSHA256":"333333333333333333333333)golden"
        R"golden(3333333333333333333333333333333333333333","osBuild":"23A344","hostUUID":"host-uuid","reviewerPID":43)golden"
        R"golden(21,"local":{"generation":8,"inputEpoch":4},"disposition":"retired","historicalOutcome":"unknown"})golden"},
        {"owned-display observed retirement receipt", platform::JsonWriter::write(sampleObservedRetirement().toJson()),
        R"golden({"format":2,"minimumReader":108,"directoryID":"C1111111-2222-4333-8444-555555555555","journalRun":"5)golden"
        R"golden(B0C7E0A-6A37-4C1E-9A44-2F1D9E3B7C10","pins":{"intents.json":"111111111111111111111111111111111111111)golden"
        R"golden(1111111111111111111111111","teardown.json":"22222222222222222222222222222222222222222222222222222222)golden"
        R"golden(22222222"},"physicalUUID":"physical-uuid","reads":[{"uptime":10.5,"ownerAbsent":true,"ownerProof":{")golden"
        R"golden(ownerPID":100,"ownerBirth":1700000000000000,"firstStatus":-1,"firstBytes":0,"secondStatus":-1,"secon)golden"
        R"golden(dBytes":0,"controlPID":200,"controlEntryPID":200,"controlStatus":0,"controlBytes":64,"controlBirth":)golden"
        R"golden(5,"uid":501},"physical":{"id":1,"uuid":"physical-uuid","mode":{"width":1920,"height":1080,"pixelWidt)golden"
        R"golden(h":3840,"pixelHeight":2160,"modeID":7},"bounds":[[0,0],[1920,1080]],"main":true,"mirror":0,"current")golden"
        R"golden(:3},"online":[{"id":1,"uuid":"physical-uuid"},{"id":4,"uuid":"other-uuid"}],"raw":{"spaces":[{"id":1)golden"
        R"golden(0,"display":1,"ordinary":true},{"id":11,"display":1,"ordinary":true},{"id":12,"display":1,"ordinary")golden"
        R"golden(:false},{"id":20,"display":2,"ordinary":true}],"windows":[{"window":{"id":41,"pid":700,"processEpoch)golden"
        R"golden(":1700000000000000},"membership":[10]},{"window":{"id":42,"pid":700,"processEpoch":1700000000000000})golden"
        R"golden(,"membership":[11]}],"allWindowIDs":[41,42,77],"firstWindowIDs":[41,42,77],"twoCompletePasses":true})golden"
        R"golden(},{"uptime":11.75,"ownerAbsent":true,"ownerProof":{"ownerPID":100,"ownerBirth":1700000000000000,"fir)golden"
        R"golden(stStatus":-1,"firstBytes":0,"secondStatus":-1,"secondBytes":0,"controlPID":200,"controlEntryPID":200)golden"
        R"golden(,"controlStatus":0,"controlBytes":64,"controlBirth":5,"uid":501},"physical":{"id":1,"uuid":"physical)golden"
        R"golden(-uuid","mode":{"width":1920,"height":1080,"pixelWidth":3840,"pixelHeight":2160,"modeID":7},"bounds":)golden"
        R"golden([[0,0],[1920,1080]],"main":true,"mirror":0,"current":3},"online":[{"id":1,"uuid":"physical-uuid"},{")golden"
        R"golden(id":4,"uuid":"other-uuid"}],"raw":{"spaces":[{"id":10,"display":1,"ordinary":true},{"id":11,"display)golden"
        R"golden(":1,"ordinary":true},{"id":12,"display":1,"ordinary":false},{"id":20,"display":2,"ordinary":true}],")golden"
        R"golden(windows":[{"window":{"id":41,"pid":700,"processEpoch":1700000000000000},"membership":[10]},{"window")golden"
        R"golden(:{"id":42,"pid":700,"processEpoch":1700000000000000},"membership":[11]}],"allWindowIDs":[41,42,77],")golden"
        R"golden(firstWindowIDs":[41,42,77],"twoCompletePasses":true}}],"reviewerManifest":"eyJmaWxlcyI6e319CgE=","re)golden"
        R"golden(viewerSHA256":"3333333333333333333333333333333333333333333333333333333333333333","osBuild":"23A344",)golden"
        R"golden("hostUUID":"host-uuid","reviewerPID":4321,"local":{"generation":8,"inputEpoch":4},"disposition":"ret)golden"
        R"golden(ired","historicalOutcome":"unknown","ledgerSHA256":"444444444444444444444444444444444444444444444444)golden"
        R"golden(4444444444444444","preparation":{"binding":{"id":"3C2B1A09-8F7E-4D6C-9B5A-493827160504","physical":1)golden"
        R"golden(,"serial":5,"ownerPID":100,"ownerBirth":1700000000000000,"mode":{"width":1920,"height":1080,"pixelWi)golden"
        R"golden(dth":3840,"pixelHeight":2160,"modeID":7},"bounds":[[0,0],[1920,1080]],"source":{"window":{"id":51,"p)golden"
        R"golden(id":800,"processEpoch":1700000000000000},"space":12},"generation":1,"inputEpoch":6,"width":1920,"hei)golden"
        R"golden(ght":1080,"scale":2,"osBuild":"23A344","sourceSHA256":"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa)golden"
        R"golden(aaaaaaaaaaaaaaaaaaa","recoveryIdentity":{"minimumReader":108,"hostUUID":"host-uuid","physicalUUID":")golden"
        R"golden(physical-uuid"}},"dispatchArmed":true,"cancelledBeforeDispatch":false,"surface":9,"surfaceUUID":"0F1)golden"
        R"golden(E2D3C-4B5A-4968-8776-A5B4C3D2E1F0","ownedPreimage":"eyJzdGF0ZXMiOlt7ImhlaWdodCI6MTA4MCwiaWQiOjEsIm1h)golden"
        R"golden(aW4iOjEsIm1pcnJvciI6OSwibW9kZUhlaWdodCI6MTA4MCwibW9kZUlEIjo3LCJtb2RlV2lkdGgiOjE5MjAsInBpeGVsSGVpZ2h0)golden"
        R"golden(IjoyMTYwLCJwaXhlbFdpZHRoIjozODQwLCJ3aWR0aCI6MTkyMCwieCI6MCwieSI6MH0seyJoZWlnaHQiOjEwODAsImlkIjo5LCJt)golden"
        R"golden(YWluIjowLCJtaXJyb3IiOjAsIm1vZGVIZWlnaHQiOjEwODAsIm1vZGVJRCI6NywibW9kZVdpZHRoIjoxOTIwLCJwaXhlbEhlaWdo)golden"
        R"golden(dCI6MjE2MCwicGl4ZWxXaWR0aCI6Mzg0MCwid2lkdGgiOjE5MjAsIngiOjAsInkiOjB9XX0=","released":{"physical":1,")golden"
        R"golden(retiredSurface":9,"retiredUUID":"0F1E2D3C-4B5A-4968-8776-A5B4C3D2E1F0","mode":{"width":1920,"height")golden"
        R"golden(:1080,"pixelWidth":3840,"pixelHeight":2160,"modeID":7},"bounds":[[0,0],[1920,1080]],"physicalMain":t)golden"
        R"golden(rue,"physicalMirror":0,"online":[1]}}})golden"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.written, c.expected) << c.what;
}

// The exact stored bytes of every review and retirement receipt the runs
// keep beside their journals, each with all its optional keys.
TEST(RecordGoldenBytesTest, ReviewAndRetirementReceiptsKeepTheirExactBytes) {
    struct Case {
        const char* what;
        std::string written;
        const char* expected;
    };
    const Case cases[] = {
        {"census return retirement receipt", platform::JsonWriter::write(sampleCensusReturn().toJson()),
        R"golden({"format":3,"parentRun":"D1111111-2222-4333-8444-555555555555","visitSHA256":"1111111111111111111111)golden"
        R"golden(111111111111111111111111111111111111111111","intentsSHA256":"222222222222222222222222222222222222222)golden"
        R"golden(2222222222222222222222222","baselineSHA256":"3333333333333333333333333333333333333333333333333333333)golden"
        R"golden(333333333","extrasSHA256":{"census-baseline.json":"4444444444444444444444444444444444444444444444444)golden"
        R"golden(444444444444444"},"originalSourceManifest":"eyJ2ZXJzaW9uIjoiMC4xLjc3In0K\/g==","originalSourceSHA256)golden"
        R"golden(":"5555555555555555555555555555555555555555555555555555555555555555","reviewerSourceSHA256":"6666666)golden"
        R"golden(666666666666666666666666666666666666666666666666666666666","osBuild":"23A344","historicalOutcome":"u)golden"
        R"golden(nknown","remainingOldAuthority":"relinquished","source":{"window":{"id":51,"pid":800,"processEpoch":)golden"
        R"golden(1700000000000000},"space":12},"observation":{"spaces":[{"id":10,"display":1,"ordinary":true},{"id":1)golden"
        R"golden(1,"display":1,"ordinary":true},{"id":12,"display":1,"ordinary":false},{"id":20,"display":2,"ordinary)golden"
        R"golden(":true}],"membership":[{"id":41,"pid":700,"processEpoch":1700000000000000},[10],{"id":42,"pid":700,")golden"
        R"golden(processEpoch":1700000000000000},[11]]},"observationSHA256":"7777777777777777777777777777777777777777)golden"
        R"golden(777777777777777777777777","current":10,"removed":[{"id":60,"pid":900,"processEpoch":1700000000000000)golden"
        R"golden(},{"id":61,"pid":900,"processEpoch":1700000000000000}],"removedProcessBundle":"com.openai.codex","re)golden"
        R"golden(movedProcessExecutable":"\/Applications\/ChatGPT.app\/Contents\/MacOS\/ChatGPT","local":{"generation)golden"
        R"golden(":9,"inputEpoch":0},"added":[{"id":70,"pid":700,"processEpoch":1700000000000000}]})golden"},
        {"empty census retirement receipt", platform::JsonWriter::write(sampleEmptyCensus().toJson()),
        R"golden({"format":2,"parentRun":"D1111111-2222-4333-8444-555555555555","ledgerSHA256":"111111111111111111111)golden"
        R"golden(1111111111111111111111111111111111111111111","intentsSHA256":"22222222222222222222222222222222222222)golden"
        R"golden(22222222222222222222222222","baselineSHA256":"333333333333333333333333333333333333333333333333333333)golden"
        R"golden(3333333333","extrasSHA256":{"census-baseline.json":"444444444444444444444444444444444444444444444444)golden"
        R"golden(4444444444444444"},"originalSourceManifest":"eyJ2ZXJzaW9uIjoiMC4xLjc3In0K\/g==","originalSourceSHA25)golden"
        R"golden(6":"5555555555555555555555555555555555555555555555555555555555555555","reviewerSourceSHA256":"666666)golden"
        R"golden(6666666666666666666666666666666666666666666666666666666666","osBuild":"23A344","historicalOutcome":")golden"
        R"golden(unknown","remainingAuthority":"relinquished","preparationOutcome":"overview-closed-current-state-obs)golden"
        R"golden(erved-history-not-confirmed","observation":{"spaces":[{"id":10,"display":1,"ordinary":true},{"id":11)golden"
        R"golden(,"display":1,"ordinary":true},{"id":12,"display":1,"ordinary":false},{"id":20,"display":2,"ordinary")golden"
        R"golden(:true}],"membership":[{"id":41,"pid":700,"processEpoch":1700000000000000},[10],{"id":42,"pid":700,"p)golden"
        R"golden(rocessEpoch":1700000000000000},[11]]},"observationSHA256":"77777777777777777777777777777777777777777)golden"
        R"golden(77777777777777777777777","current":11,"missionControlClosed":true,"local":{"generation":9,"inputEpoc)golden"
        R"golden(h":0}})golden"},
        {"owner arrangement retirement receipt", platform::JsonWriter::write(sampleOwnerArrangement().toJson()),
        R"golden({"format":1,"parentRun":"D1111111-2222-4333-8444-555555555555","journalRun":"E1111111-2222-4333-8444)golden"
        R"golden(-555555555555","ledgerSHA256":"1111111111111111111111111111111111111111111111111111111111111111","pr)golden"
        R"golden(iorEmptyVisitsSHA256":"2222222222222222222222222222222222222222222222222222222222222222","fingerprin)golden"
        R"golden(ts":{"intents.json":"1111111111111111111111111111111111111111111111111111111111111111","visits.json")golden"
        R"golden(:"3333333333333333333333333333333333333333333333333333333333333333"},"reviewerSourceManifest":"eyJ2Z)golden"
        R"golden(XJzaW9uIjoiMC4xLjc3In0K\/g==","reviewerSourceSHA256":"6666666666666666666666666666666666666666666666)golden"
        R"golden(666666666666666666","osBuild":"23A344","local":{"generation":8,"inputEpoch":4},"decision":"owner-ret)golden"
        R"golden(ain-current-windows-abandon-old-arrangement-restoration","historicalOutcome":"confirmed-forward-hist)golden"
        R"golden(ory-preserved-no-restoration-claim","preflightPreparationOutcome":"unknown-may-have-changed-desktop")golden"
        R"golden(,"currentAuthority":"permanently-relinquished-no-replay","observation":{"raw":{"spaces":[{"id":10,"d)golden"
        R"golden(isplay":1,"ordinary":true},{"id":11,"display":1,"ordinary":true},{"id":12,"display":1,"ordinary":fal)golden"
        R"golden(se},{"id":20,"display":2,"ordinary":true}],"windows":[{"window":{"id":41,"pid":700,"processEpoch":17)golden"
        R"golden(00000000000000},"membership":[10]},{"window":{"id":42,"pid":700,"processEpoch":1700000000000000},"me)golden"
        R"golden(mbership":[11]}],"allWindowIDs":[41,42,77],"firstWindowIDs":[41,42,77],"twoCompletePasses":true},"wi)golden"
        R"golden(ndows":[{"window":{"id":41,"pid":700,"processEpoch":1700000000000000},"frame":{"x":0,"y":25,"width":)golden"
        R"golden(800,"height":600}},{"window":{"id":42,"pid":700,"processEpoch":1700000000000000},"frame":{"x":-10.5,)golden"
        R"golden("y":30,"width":640,"height":480.25}}],"absentIDs":[43,44],"display":1,"current":10,"frontPID":700},")golden"
        R"golden(observationSHA256":"7777777777777777777777777777777777777777777777777777777777777777"})golden"},
        {"closed-frame review receipt", platform::JsonWriter::write(sampleClosedFrame().toJson()),
        R"golden({"format":1,"parentRun":"D1111111-2222-4333-8444-555555555555","journalRun":"E1111111-2222-4333-8444)golden"
        R"golden(-555555555555","frameID":"8B0C7E0A-6A37-4C1E-9A44-2F1D9E3B7C10","sourceLedger":"eyJmb3JtYXQiOjJ9AA==)golden"
        R"golden(","sourceLedgerSHA256":"1111111111111111111111111111111111111111111111111111111111111111","ownerRece)golden"
        R"golden(ipt":"eyJ2ZXJzaW9uIjoiMC4xLjc3In0K\/g==","ownerReceiptSHA256":"2222222222222222222222222222222222222)golden"
        R"golden(222222222222222222222222222","reviewerSourceSHA256":"66666666666666666666666666666666666666666666666)golden"
        R"golden(66666666666666666","osBuild":"23A344","disposition":"closed","historicalReverseOutcome":"unknown","o)golden"
        R"golden(bservation":{"window":{"id":42,"pid":700,"processEpoch":1700000000000000},"bundle":"com.example.edit)golden"
        R"golden(or","raw":{"spaces":[{"id":10,"display":1,"ordinary":true},{"id":11,"display":1,"ordinary":true},{"i)golden"
        R"golden(d":12,"display":1,"ordinary":false},{"id":20,"display":2,"ordinary":true}],"windows":[{"window":{"id)golden"
        R"golden(":41,"pid":700,"processEpoch":1700000000000000},"membership":[10]},{"window":{"id":42,"pid":700,"pro)golden"
        R"golden(cessEpoch":1700000000000000},"membership":[11]}],"allWindowIDs":[41,42,77],"firstWindowIDs":[41,42,7)golden"
        R"golden(7],"twoCompletePasses":true},"ax":[{"id":41,"idStatus":0,"role":"AXWindow","roleStatus":0,"subrole":)golden"
        R"golden("AXStandardWindow","subroleStatus":0,"description":"Notes","descriptionStatus":0,"parentRole":"AXApp)golden"
        R"golden(lication","parentStatus":0},{"id":0,"idStatus":-25212,"role":"","roleStatus":-25212,"subrole":"","su)golden"
        R"golden(broleStatus":-25205,"description":"","descriptionStatus":-25212,"parentRole":"","parentStatus":-1}],)golden"
        R"golden("current":11,"frontPID":-1},"observationSHA256":"777777777777777777777777777777777777777777777777777)golden"
        R"golden(7777777777777","local":{"generation":8,"inputEpoch":4}})golden"},
        {"original-frame review receipt", platform::JsonWriter::write(sampleOriginalFrame().toJson()),
        R"golden({"format":1,"parentRun":"D1111111-2222-4333-8444-555555555555","journalRun":"E1111111-2222-4333-8444)golden"
        R"golden(-555555555555","frameID":"8B0C7E0A-6A37-4C1E-9A44-2F1D9E3B7C10","sourceLedger":"eyJmb3JtYXQiOjJ9AA==)golden"
        R"golden(","sourceLedgerSHA256":"1111111111111111111111111111111111111111111111111111111111111111","originalS)golden"
        R"golden(ourceManifest":"eyJ2ZXJzaW9uIjoiMC4xLjc3In0K\/g==","originalSourceSHA256":"2222222222222222222222222)golden"
        R"golden(222222222222222222222222222222222222222","reviewerSourceSHA256":"66666666666666666666666666666666666)golden"
        R"golden(66666666666666666666666666666","osBuild":"23A344","historicalOutcome":"unknown","remainingFrameAutho)golden"
        R"golden(rity":"relinquished","observation":{"spaces":[{"id":10,"display":1,"ordinary":true},{"id":11,"displa)golden"
        R"golden(y":1,"ordinary":true},{"id":12,"display":1,"ordinary":false},{"id":20,"display":2,"ordinary":true}],)golden"
        R"golden("membership":[{"id":41,"pid":700,"processEpoch":1700000000000000},[10],{"id":42,"pid":700,"processEp)golden"
        R"golden(och":1700000000000000},[11]]},"observationSHA256":"7777777777777777777777777777777777777777777777777)golden"
        R"golden(777777777777777","current":11,"observedFrame":{"x":10,"y":30,"width":640,"height":480.5},"local":{"g)golden"
        R"golden(eneration":8,"inputEpoch":4},"reviewKind":"current-owner-frame"})golden"},
        {"partial-frame restore review receipt", platform::JsonWriter::write(samplePartialFrame().toJson()),
        R"golden({"format":1,"parentRun":"D1111111-2222-4333-8444-555555555555","frameID":"8B0C7E0A-6A37-4C1E-9A44-2F)golden"
        R"golden(1D9E3B7C10","sourceLedger":"eyJmb3JtYXQiOjJ9AA==","sourceLedgerSHA256":"1111111111111111111111111111)golden"
        R"golden(111111111111111111111111111111111111","ownerReceipt":"b3duZXIgcmVjZWlwdA==","ownerReceiptSHA256":"22)golden"
        R"golden(22222222222222222222222222222222222222222222222222222222222222","failedSourceManifest":"eyJ2ZXJzaW9u)golden"
        R"golden(IjoiMC4xLjc3In0K\/g==","failedSourceSHA256":"3333333333333333333333333333333333333333333333333333333)golden"
        R"golden(333333333","evidence":{"frame.log":"AQI=","screen.txt":"cGFydGlhbA=="},"evidenceSHA256":"44444444444)golden"
        R"golden(44444444444444444444444444444444444444444444444444444","reviewerSourceSHA256":"666666666666666666666)golden"
        R"golden(6666666666666666666666666666666666666666666","osBuild":"23A344","historicalReverseOutcome":"unknown")golden"
        R"golden(,"freshAuthority":"none","observation":{"spaces":[{"id":10,"display":1,"ordinary":true},{"id":11,"di)golden"
        R"golden(splay":1,"ordinary":true},{"id":12,"display":1,"ordinary":false},{"id":20,"display":2,"ordinary":tru)golden"
        R"golden(e}],"membership":[{"id":41,"pid":700,"processEpoch":1700000000000000},[10],{"id":42,"pid":700,"proce)golden"
        R"golden(ssEpoch":1700000000000000},[11]]},"observationSHA256":"777777777777777777777777777777777777777777777)golden"
        R"golden(7777777777777777777","current":11,"observedFrame":{"x":10,"y":30,"width":320,"height":240},"targetFr)golden"
        R"golden(ame":{"x":10,"y":30,"width":640,"height":480},"local":{"generation":8,"inputEpoch":4}})golden"},
        {"desktop-visit review", platform::JsonWriter::write(sampleVisitReview().toJson()),
        R"golden({"format":3,"parentRun":"D1111111-2222-4333-8444-555555555555","filename":"desktop-visit-review.json)golden"
        R"golden(","visitSHA256":"1111111111111111111111111111111111111111111111111111111111111111","intentsSHA256":")golden"
        R"golden(2222222222222222222222222222222222222222222222222222222222222222","baselineSHA256":"3333333333333333)golden"
        R"golden(333333333333333333333333333333333333333333333333","parentExtraSHA256":{"census-baseline.json":"44444)golden"
        R"golden(44444444444444444444444444444444444444444444444444444444444"},"originalSourceManifest":"eyJ2ZXJzaW9u)golden"
        R"golden(IjoiMC4xLjc3In0K\/g==","originalSourceSHA256":"55555555555555555555555555555555555555555555555555555)golden"
        R"golden(55555555555","reviewerSourceSHA256":"666666666666666666666666666666666666666666666666666666666666666)golden"
        R"golden(6","osBuild":"23A344","historicalOutcome":"unknown","remainingOldAuthority":"relinquished","source":)golden"
        R"golden({"window":{"id":51,"pid":800,"processEpoch":1700000000000000},"space":12},"navigationFrame":{"x":0,")golden"
        R"golden(y":0,"width":1920,"height":1080},"observation":{"spaces":[{"id":10,"display":1,"ordinary":true},{"id)golden"
        R"golden(":11,"display":1,"ordinary":true},{"id":12,"display":1,"ordinary":false},{"id":20,"display":2,"ordin)golden"
        R"golden(ary":true}],"membership":[{"id":41,"pid":700,"processEpoch":1700000000000000},[10],{"id":42,"pid":70)golden"
        R"golden(0,"processEpoch":1700000000000000},[11]]},"current":12,"childRun":"E1111111-2222-4333-8444-555555555)golden"
        R"golden(555","local":{"generation":8,"inputEpoch":4},"historicalTarget":11,"observationSHA256":"777777777777)golden"
        R"golden(7777777777777777777777777777777777777777777777777777"})golden"},
        {"fresh-return request", platform::JsonWriter::write(sampleReturnRequest().toJson()),
        R"golden({"format":1,"reviewSHA256":"1111111111111111111111111111111111111111111111111111111111111111","paren)golden"
        R"golden(tRun":"D1111111-2222-4333-8444-555555555555","from":10,"to":12,"before":{"spaces":[{"id":10,"display)golden"
        R"golden(":1,"ordinary":true},{"id":11,"display":1,"ordinary":true},{"id":12,"display":1,"ordinary":false},{")golden"
        R"golden(id":20,"display":2,"ordinary":true}],"membership":[{"id":41,"pid":700,"processEpoch":170000000000000)golden"
        R"golden(0},[10],{"id":42,"pid":700,"processEpoch":1700000000000000},[11]]},"local":{"generation":8,"inputEpo)golden"
        R"golden(ch":4},"reviewerSourceSHA256":"6666666666666666666666666666666666666666666666666666666666666666"})golden"},
        {"fresh-return completion", platform::JsonWriter::write(sampleReturnComplete().toJson()),
        R"golden({"format":1,"requestSHA256":"2222222222222222222222222222222222222222222222222222222222222222","revi)golden"
        R"golden(ewSHA256":"1111111111111111111111111111111111111111111111111111111111111111","after":{"spaces":[{"id)golden"
        R"golden(":10,"display":1,"ordinary":true},{"id":11,"display":1,"ordinary":true},{"id":12,"display":1,"ordina)golden"
        R"golden(ry":false},{"id":20,"display":2,"ordinary":true}],"membership":[{"id":41,"pid":700,"processEpoch":17)golden"
        R"golden(00000000000000},[10],{"id":42,"pid":700,"processEpoch":1700000000000000},[11]]},"observedCurrent":12)golden"
        R"golden(,"reviewerSourceSHA256":"6666666666666666666666666666666666666666666666666666666666666666","navigati)golden"
        R"golden(onFrame":{"x":0,"y":0,"width":1920,"height":1080},"actualAXFullscreenVerified":true})golden"},
        {"fullscreen alive review", platform::JsonWriter::write(sampleAliveReview().toJson()),
        R"golden({"format":1,"originalJournalSHA256":"111111111111111111111111111111111111111111111111111111111111111)golden"
        R"golden(1","binding":{"adapterID":"3C2B1A09-8F7E-4D6C-9B5A-493827160504","source":{"window":{"id":51,"pid":8)golden"
        R"golden(00,"processEpoch":1700000000000000},"space":12},"physical":1,"virtual":9,"generation":4,"inputEpoch")golden"
        R"golden(:6,"frame":[[0,0],[1920,1080]],"viewport":[[0,25],[1920,1055]],"mode":{"width":1920,"height":1080,"p)golden"
        R"golden(ixelWidth":3840,"pixelHeight":2160,"modeID":7},"osBuild":"23A344","sourceSHA256":"aaaaaaaaaaaaaaaaaa)golden"
        R"golden(aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa","ownedPreimage":"eyJzdGF0ZXMiOlt7ImhlaWdodCI6MTA4MCw)golden"
        R"golden(iaWQiOjEsIm1haW4iOjEsIm1pcnJvciI6OSwibW9kZUhlaWdodCI6MTA4MCwibW9kZUlEIjo3LCJtb2RlV2lkdGgiOjE5MjAsInB)golden"
        R"golden(peGVsSGVpZ2h0IjoyMTYwLCJwaXhlbFdpZHRoIjozODQwLCJ3aWR0aCI6MTkyMCwieCI6MCwieSI6MH0seyJoZWlnaHQiOjEwODA)golden"
        R"golden(sImlkIjo5LCJtYWluIjowLCJtaXJyb3IiOjAsIm1vZGVIZWlnaHQiOjEwODAsIm1vZGVJRCI6NywibW9kZVdpZHRoIjoxOTIwLCJ)golden"
        R"golden(waXhlbEhlaWdodCI6MjE2MCwicGl4ZWxXaWR0aCI6Mzg0MCwid2lkdGgiOjE5MjAsIngiOjAsInkiOjB9XX0=","navigation":)golden"
        R"golden({"space":12,"pid":800,"epoch":1700000000000000,"returnsOriginalSource":true}},"disposition":"alive",)golden"
        R"golden("originalRunVerified":true,"selectionIssued":false,"reviewerOSBuild":"23A344","reviewerSourceSHA256")golden"
        R"golden(:"6666666666666666666666666666666666666666666666666666666666666666","forwardSHA256":"222222222222222)golden"
        R"golden(2222222222222222222222222222222222222222222222222","effectsSHA256":"33333333333333333333333333333333)golden"
        R"golden(33333333333333333333333333333333","confirmedReturnSHA256":"44444444444444444444444444444444444444444)golden"
        R"golden(44444444444444444444444","reads":[{"sampledAtUptime":100.25,"source":{"window":{"id":51,"pid":800,"p)golden"
        R"golden(rocessEpoch":1700000000000000},"space":12},"frame":[[0,0],[1920,1080]],"viewport":[[0,25],[1920,1055)golden"
        R"golden(]],"mode":{"width":1920,"height":1080,"pixelWidth":3840,"pixelHeight":2160,"modeID":7},"topology":{")golden"
        R"golden(spaces":[{"id":10,"display":1,"ordinary":true},{"id":11,"display":1,"ordinary":true},{"id":12,"displ)golden"
        R"golden(ay":1,"ordinary":false},{"id":20,"display":2,"ordinary":true}],"online":[1,2],"mirrors":[2,1],"curre)golden"
        R"golden(nt":[1,12,2,20]},"foregroundPID":800,"foregroundEpoch":1700000000000000},{"sampledAtUptime":101.5,"s)golden"
        R"golden(ource":{"window":{"id":51,"pid":800,"processEpoch":1700000000000000},"space":12},"frame":[[0,0],[192)golden"
        R"golden(0,1080]],"viewport":[[0,25],[1920,1055]],"mode":{"width":1920,"height":1080,"pixelWidth":3840,"pixel)golden"
        R"golden(Height":2160,"modeID":7},"topology":{"spaces":[{"id":10,"display":1,"ordinary":true},{"id":11,"displ)golden"
        R"golden(ay":1,"ordinary":true},{"id":12,"display":1,"ordinary":false},{"id":20,"display":2,"ordinary":true}])golden"
        R"golden(,"online":[1,2],"mirrors":[2,1],"current":[1,12,2,20]},"foregroundPID":800,"foregroundEpoch":1700000)golden"
        R"golden(000000000}]})golden"},
        {"fullscreen release retirement", platform::JsonWriter::write(sampleReleaseRetirement().toJson()),
        R"golden({"format":1,"originalJournalSHA256":"111111111111111111111111111111111111111111111111111111111111111)golden"
        R"golden(1","binding":{"adapterID":"3C2B1A09-8F7E-4D6C-9B5A-493827160504","source":{"window":{"id":51,"pid":8)golden"
        R"golden(00,"processEpoch":1700000000000000},"space":12},"physical":1,"virtual":9,"generation":4,"inputEpoch")golden"
        R"golden(:6,"frame":[[0,0],[1920,1080]],"viewport":[[0,25],[1920,1055]],"mode":{"width":1920,"height":1080,"p)golden"
        R"golden(ixelWidth":3840,"pixelHeight":2160,"modeID":7},"osBuild":"23A344","sourceSHA256":"aaaaaaaaaaaaaaaaaa)golden"
        R"golden(aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa","ownedPreimage":"eyJzdGF0ZXMiOlt7ImhlaWdodCI6MTA4MCw)golden"
        R"golden(iaWQiOjEsIm1haW4iOjEsIm1pcnJvciI6OSwibW9kZUhlaWdodCI6MTA4MCwibW9kZUlEIjo3LCJtb2RlV2lkdGgiOjE5MjAsInB)golden"
        R"golden(peGVsSGVpZ2h0IjoyMTYwLCJwaXhlbFdpZHRoIjozODQwLCJ3aWR0aCI6MTkyMCwieCI6MCwieSI6MH0seyJoZWlnaHQiOjEwODA)golden"
        R"golden(sImlkIjo5LCJtYWluIjowLCJtaXJyb3IiOjAsIm1vZGVIZWlnaHQiOjEwODAsIm1vZGVJRCI6NywibW9kZVdpZHRoIjoxOTIwLCJ)golden"
        R"golden(waXhlbEhlaWdodCI6MjE2MCwicGl4ZWxXaWR0aCI6Mzg0MCwid2lkdGgiOjE5MjAsIngiOjAsInkiOjB9XX0=","navigation":)golden"
        R"golden({"space":12,"pid":800,"epoch":1700000000000000,"returnsOriginalSource":true}},"disposition":"release)golden"
        R"golden(d","historicalReleaseOutcome":"unknown","sourceDisposition":"source-ended","originalRunVerified":tru)golden"
        R"golden(e,"originalSourceFrameVerified":false,"reviewerOSBuild":"23A344","reviewerSourceSHA256":"66666666666)golden"
        R"golden(66666666666666666666666666666666666666666666666666666","reads":[{"sampledAtUptime":50.5,"physical":1)golden"
        R"golden(,"online":[1,4],"mirror":0,"currentSpace":10,"viewport":[[0,25],[1920,1055]],"mode":{"width":1920,"h)golden"
        R"golden(eight":1080,"pixelWidth":3840,"pixelHeight":2160,"modeID":7},"sourcePIDAbsent":true,"sourceWindowAbs)golden"
        R"golden(ent":true,"censusCount":3,"censusSHA256":"5555555555555555555555555555555555555555555555555555555555)golden"
        R"golden(555555"}]})golden"},

    };
    for (const auto& c : cases) EXPECT_EQ(c.written, c.expected) << c.what;
}

// The exact bytes of the visit, navigation and teardown journals' ledgers and
// of the census, identity, Mission Control, mirror route and fixture reports.
TEST(RecordGoldenBytesTest, JournalLedgersAndReportsKeepTheirExactBytes) {
    struct Case {
        const char* what;
        std::string written;
        const char* expected;
    };
    const Case cases[] = {
        {"desktop-visit ledger", platform::JsonWriter::write(sampleVisitLedger().toJson()),
        R"golden({"format":2,"run":"D1111111-2222-4333-8444-555555555555","display":1,"original":10,"baseline":{"spac)golden"
        R"golden(es":[{"id":10,"display":1,"ordinary":true},{"id":11,"display":1,"ordinary":true},{"id":12,"display":)golden"
        R"golden(1,"ordinary":false},{"id":20,"display":2,"ordinary":true}],"membership":[{"id":41,"pid":700,"process)golden"
        R"golden(Epoch":1700000000000000},[10],{"id":42,"pid":700,"processEpoch":1700000000000000},[11]]},"visits":[{)golden"
        R"golden("id":"F1111111-2222-4333-8444-555555555555","from":10,"to":11,"phase":"confirmed","observedSpaces":[)golden"
        R"golden({"id":10,"display":1,"ordinary":true},{"id":11,"display":1,"ordinary":true},{"id":12,"display":1,"or)golden"
        R"golden(dinary":false},{"id":20,"display":2,"ordinary":true}]},{"id":"F2111111-2222-4333-8444-555555555555",)golden"
        R"golden("from":11,"to":10,"phase":"unknown"}],"frameRestores":["8B0C7E0A-6A37-4C1E-9A44-2F1D9E3B7C10",true,")golden"
        R"golden(E1111111-2222-4333-8444-555555555555",false],"continuations":[{"spaces":[{"id":10,"display":1,"ordin)golden"
        R"golden(ary":true},{"id":11,"display":1,"ordinary":true},{"id":12,"display":1,"ordinary":false},{"id":20,"di)golden"
        R"golden(splay":2,"ordinary":true}],"membership":[{"id":41,"pid":700,"processEpoch":1700000000000000},[10],{")golden"
        R"golden(id":42,"pid":700,"processEpoch":1700000000000000},[11]]}]})golden"},
        {"fullscreen navigation ledger", platform::JsonWriter::write((FullscreenNavigationLedger{1, {sampleNavigation(), sampleNavigation()}}).toJson()),
        R"golden({"format":1,"records":[{"id":"B1111111-2222-4333-8444-555555555555","window":{"id":51,"pid":800,"pro)golden"
        R"golden(cessEpoch":1700000000000000},"space":12,"display":1,"generation":7,"inputEpoch":4,"physical":1,"virt)golden"
        R"golden(ual":9,"captured":9,"before":{"spaces":[{"id":10,"display":1,"ordinary":true},{"id":11,"display":1,")golden"
        R"golden(ordinary":true},{"id":12,"display":1,"ordinary":false},{"id":20,"display":2,"ordinary":true}],"membe)golden"
        R"golden(rship":[{"id":41,"pid":700,"processEpoch":1700000000000000},[10],{"id":42,"pid":700,"processEpoch":1)golden"
        R"golden(700000000000000},[11]]},"adaptationOrdinal":2,"phase":"confirmed","adaptationOrigin":{"preparedID":")golden"
        R"golden(A1111111-2222-4333-8444-555555555555","originalManaged":2,"generation":7,"ordinal":3,"inputEpoch":4,)golden"
        R"golden("original":{"spaces":[{"id":10,"display":1,"ordinary":true},{"id":11,"display":1,"ordinary":true},{")golden"
        R"golden(id":12,"display":1,"ordinary":false},{"id":20,"display":2,"ordinary":true}],"membership":[{"id":41,")golden"
        R"golden(pid":700,"processEpoch":1700000000000000},[10],{"id":42,"pid":700,"processEpoch":1700000000000000},[)golden"
        R"golden(11]]}}},{"id":"B1111111-2222-4333-8444-555555555555","window":{"id":51,"pid":800,"processEpoch":1700)golden"
        R"golden(000000000000},"space":12,"display":1,"generation":7,"inputEpoch":4,"physical":1,"virtual":9,"capture)golden"
        R"golden(d":9,"before":{"spaces":[{"id":10,"display":1,"ordinary":true},{"id":11,"display":1,"ordinary":true})golden"
        R"golden(,{"id":12,"display":1,"ordinary":false},{"id":20,"display":2,"ordinary":true}],"membership":[{"id":4)golden"
        R"golden(1,"pid":700,"processEpoch":1700000000000000},[10],{"id":42,"pid":700,"processEpoch":1700000000000000)golden"
        R"golden(},[11]]},"adaptationOrdinal":2,"phase":"confirmed","adaptationOrigin":{"preparedID":"A1111111-2222-4)golden"
        R"golden(333-8444-555555555555","originalManaged":2,"generation":7,"ordinal":3,"inputEpoch":4,"original":{"sp)golden"
        R"golden(aces":[{"id":10,"display":1,"ordinary":true},{"id":11,"display":1,"ordinary":true},{"id":12,"display)golden"
        R"golden(":1,"ordinary":false},{"id":20,"display":2,"ordinary":true}],"membership":[{"id":41,"pid":700,"proce)golden"
        R"golden(ssEpoch":1700000000000000},[10],{"id":42,"pid":700,"processEpoch":1700000000000000},[11]]}}}]})golden"},
        {"fullscreen adaptation origin", platform::JsonWriter::write(sampleAdaptationOrigin().toJson()),
        R"golden({"preparedID":"A1111111-2222-4333-8444-555555555555","originalManaged":2,"generation":7,"ordinal":3,)golden"
        R"golden("inputEpoch":4,"original":{"spaces":[{"id":10,"display":1,"ordinary":true},{"id":11,"display":1,"ord)golden"
        R"golden(inary":true},{"id":12,"display":1,"ordinary":false},{"id":20,"display":2,"ordinary":true}],"membersh)golden"
        R"golden(ip":[{"id":41,"pid":700,"processEpoch":1700000000000000},[10],{"id":42,"pid":700,"processEpoch":1700)golden"
        R"golden(000000000000},[11]]}})golden"},
        {"display teardown ledger", platform::JsonWriter::write(sampleTeardownLedger().toJson()),
        R"golden({"format":2,"binding":{"adapterID":"3C2B1A09-8F7E-4D6C-9B5A-493827160504","source":{"window":{"id":5)golden"
        R"golden(1,"pid":800,"processEpoch":1700000000000000},"space":12},"physical":1,"virtual":9,"generation":4,"in)golden"
        R"golden(putEpoch":6,"frame":[[0,0],[1920,1080]],"viewport":[[0,25],[1920,1055]],"mode":{"width":1920,"height)golden"
        R"golden(":1080,"pixelWidth":3840,"pixelHeight":2160,"modeID":7},"osBuild":"23A344","sourceSHA256":"aaaaaaaaa)golden"
        R"golden(aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa","ownedPreimage":"eyJzdGF0ZXMiOlt7ImhlaWdodC)golden"
        R"golden(I6MTA4MCwiaWQiOjEsIm1haW4iOjEsIm1pcnJvciI6OSwibW9kZUhlaWdodCI6MTA4MCwibW9kZUlEIjo3LCJtb2RlV2lkdGgiOj)golden"
        R"golden(E5MjAsInBpeGVsSGVpZ2h0IjoyMTYwLCJwaXhlbFdpZHRoIjozODQwLCJ3aWR0aCI6MTkyMCwieCI6MCwieSI6MH0seyJoZWlnaH)golden"
        R"golden(QiOjEwODAsImlkIjo5LCJtYWluIjowLCJtaXJyb3IiOjAsIm1vZGVIZWlnaHQiOjEwODAsIm1vZGVJRCI6NywibW9kZVdpZHRoIj)golden"
        R"golden(oxOTIwLCJwaXhlbEhlaWdodCI6MjE2MCwicGl4ZWxXaWR0aCI6Mzg0MCwid2lkdGgiOjE5MjAsIngiOjAsInkiOjB9XX0=","nav)golden"
        R"golden(igation":{"space":12,"pid":800,"epoch":1700000000000000,"returnsOriginalSource":true}},"entries":[{")golden"
        R"golden(stage":"normalize","outcome":"confirmed","postimage":"eyJzdGF0ZXMiOlt7ImhlaWdodCI6MTA4MCwiaWQiOjEsIm)golden"
        R"golden(1haW4iOjEsIm1pcnJvciI6OSwibW9kZUhlaWdodCI6MTA4MCwibW9kZUlEIjo3LCJtb2RlV2lkdGgiOjE5MjAsInBpeGVsSGVpZ2)golden"
        R"golden(h0IjoyMTYwLCJwaXhlbFdpZHRoIjozODQwLCJ3aWR0aCI6MTkyMCwieCI6MCwieSI6MH0seyJoZWlnaHQiOjEwODAsImlkIjo5LC)golden"
        R"golden(JtYWluIjowLCJtaXJyb3IiOjAsIm1vZGVIZWlnaHQiOjEwODAsIm1vZGVJRCI6NywibW9kZVdpZHRoIjoxOTIwLCJwaXhlbEhlaW)golden"
        R"golden(dodCI6MjE2MCwicGl4ZWxXaWR0aCI6Mzg0MCwid2lkdGgiOjE5MjAsIngiOjAsInkiOjB9XX0="},{"stage":"release","out)golden"
        R"golden(come":"unknown"}],"held":true,"verified":false,"minimumReader":108,"finalVerification":{"exactOrigin)golden"
        R"golden(alFrameVerified":true,"validFullscreenGeometry":false,"observedFrame":{"x":0,"y":25,"width":1920,"he)golden"
        R"golden(ight":1055},"restoredViewport":{"x":0,"y":0,"width":1920,"height":1080}},"displayOnlyNavigation":{"s)golden"
        R"golden(pace":10,"pid":700,"epoch":1700000000000000,"returnsOriginalSource":false}})golden"},
        {"census failure", platform::JsonWriter::write(sampleCensusFailure().toJson()),
        R"golden({"format":1,"pid":700,"missing":[{"id":41,"pid":700,"spaces":[10,11],"onscreen":true},{"id":42,"pid")golden"
        R"golden(:700,"spaces":[]}],"ax":[{"id":41,"subrole":3},{"id":42,"subrole":-1}]})golden"},
        {"identity report", platform::JsonWriter::write(sampleIdentityReport().toJson()),
        R"golden({"format":1,"stage":4,"id":41,"pid":700,"expected":[10,11],"observed":[11],"observedCount":2})golden"},
        {"Mission Control numeric report", platform::JsonWriter::write(sampleMissionControl().toJson()),
        R"golden({"format":1,"dockCount":1,"nodes":[{"depth":0,"identifier":1,"role":2,"identifierError":0,"roleError)golden"
        R"golden(":0,"displayType":0,"displayError":0},{"depth":1,"identifier":2,"role":3,"identifierError":0,"roleEr)golden"
        R"golden(ror":-25212,"displayType":5,"displayError":0,"displayID":1}],"truncated":false,"childrenError":-2520)golden"
        R"golden(0})golden"},
        {"mirror route readback", platform::JsonWriter::write(sampleMirrorReadback().toJson()),
        R"golden({"physical":1,"virtual":9,"captured":9,"first":{"spaces":[{"id":10,"display":1,"ordinary":true},{"id)golden"
        R"golden(":11,"display":1,"ordinary":true},{"id":12,"display":1,"ordinary":false},{"id":20,"display":2,"ordin)golden"
        R"golden(ary":true}],"online":[1,2],"mirrors":[2,1],"current":[1,12,2,20]},"second":{"spaces":[{"id":10,"disp)golden"
        R"golden(lay":1,"ordinary":true},{"id":11,"display":1,"ordinary":true},{"id":12,"display":1,"ordinary":false})golden"
        R"golden(,{"id":20,"display":2,"ordinary":true}],"online":[1,2],"mirrors":[2,1],"current":[1,12,2,20]}})golden"},
        {"sticky fixture sample", platform::JsonWriter::write((OwnedStickyFixtureSample{true, stickyEvidence().tags.back()}).toJson()),
        R"golden({"publicCanJoinAllSpaces":true,"tags":{"window":{"id":43,"pid":700,"processEpoch":1700000000000000},)golden"
        R"golden("first":2049,"second":2049}})golden"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.written, c.expected) << c.what;
}

}  // namespace
