/*
 * Tests the network play layer on top of DirectPlay: its device, session and player lists, hosting
 * and joining, messages, session descriptions and the log text they produce. The layer holds its
 * link and lists in global state, so the fixture closes the link before and after each test. A
 * live test initialises the layer, enumerates devices and uses one, then creates or joins a
 * session before it exchanges anything. A second DirectPlay object, reached over loopback, acts as
 * the other machine. Other tests need no link and call the enumeration callbacks directly.
 */
#include "engine/sys/debug.h"
#include "engine/sys/destruct.h"
#include "engine/sys/play.h"
#include "support/report_capture.h"
#include "support/temp_home.h"

#include "support/wait_for.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// Given to the layer in SetUp() and to the other machine through Desc(), so both look for sessions
// of the same application.
GUID gGame = {0x8806DAB5, 0x7C5D, 0x4891, {0x92, 0xFC, 0x77, 0xA0, 0x5A, 0xCC, 0xB5, 0x13}};

// Only the pointer to the name is stored, so the string must outlive the description. The instance
// GUID stays zero until a caller fills it in.
DPSESSIONDESC2 Desc(const char* name = nullptr)
{
    DPSESSIONDESC2 desc{};
    desc.dwSize = DPSESSIONDESC2_SIZE;
    desc.guidApplication = gGame;
    desc.lpszSessionNameA = const_cast<LPSTR>(name);
    return desc;
}

// The layer's state is the machine's; every test starts from a closed link and its own log, and
// ends with the clean-ups it registered.
class NetworkLink : public testing::Test {
protected:
    void SetUp() override
    {
        // No fixed port is named here, so tests that need the query port ask
        // HostDirectPlayQueryPort() for it.
        setenv("QV_DPLAY_PORT", "0", 1);
        setenv("QV_DPLAY_QUERY_PORT", "0", 1);
        // Nothing here may search the network: a search goes to a closed loopback port.
        setenv("QV_DPLAY_ADDRESS", "127.0.0.1:9", 1);
        setenv("QV_LOG", "1", 1);
        ASSERT_EQ(QvOpenLog("c:\\error.txt"), 1);
        CloseLink();
        SetSessionApplicationGuid(&gGame);
    }
    void TearDown() override
    {
        // The log is closed after the link and the clean-ups, so that anything they write still
        // has an open log.
        CloseLink();
        QvCallAllDestructors();
        if (mOther != nullptr)
            mOther->Release();
        QvCloseLog();
        unsetenv("QV_LOG");
        unsetenv("QV_DPLAY_ADDRESS");
    }

    std::string Log()
    {
        // Closing first puts the whole text on disk before it is read. The log is then opened
        // again, so the test can go on logging and TearDown() has a log to close.
        QvCloseLog();
        const std::string text = mHome.Read("c/error.txt");
        setenv("QV_LOG", "1", 1);
        QvOpenLog("c:\\error.txt");
        return text;
    }
    static bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

    // The order matters: a device can be used only after enumeration has listed it. A failed
    // ASSERT_TRUE leaves just this helper, not the test that called it.
    void OpenLink()
    {
        InitQvPlay();
        EnumerateLinkDevices();
        ASSERT_TRUE(UseLinkDevice(0));
    }

    // A second machine's DirectPlay object, not through the layer.
    IDirectPlay3A* Other()
    {
        GUID provider = DPSPGUID_TCPIP;
        IDirectPlay* first = nullptr;
        EXPECT_EQ(DirectPlayCreate(&provider, &first, nullptr), DP_OK);
        // QueryInterface() adds a reference of its own, so the first interface can be released at
        // once. TearDown() releases mOther, which holds one object, so call this once per test.
        first->QueryInterface(IID_IDirectPlay3A, reinterpret_cast<LPVOID*>(&mOther));
        first->Release();
        return mOther;
    }

    // The environment belongs to the whole process, so this steers searches by the layer as well
    // as by the other object. Call it before the search starts.
    void PointSearchAt(WORD port)
    {
        const std::string address = "127.0.0.1:" + std::to_string(port);
        setenv("QV_DPLAY_ADDRESS", address.c_str(), 1);
    }

    // The other machine joins the layer's session and creates its player.
    DPID JoinOther()
    {
        // The layer must already be hosting a session, since the port is read from its open
        // DirectPlay object.
        PointSearchAt(HostDirectPlayQueryPort(lpDirectPlay3A));
        IDirectPlay3A* other = Other();
        DPSESSIONDESC2 found{};
        DPSESSIONDESC2 desc = Desc();
        // The first answer ends the search: the long wait only matters to a host slowed by load.
        EXPECT_EQ(other->EnumSessions(
                      &desc, 5000,
                      [](const DPSESSIONDESC2* session, DWORD*, DWORD flags, LPVOID context) -> BOOL {
                          // A timeout call carries no session to copy, so found then stays zeroed.
                          // Returning FALSE ends the enumeration in both cases.
                          if (!(flags & DPESC_TIMEDOUT))
                              *static_cast<DPSESSIONDESC2*>(context) = *session;
                          return FALSE;
                      },
                      &found, DPENUMSESSIONS_AVAILABLE),
                  DP_OK);
        // The instance GUID picks out the one session that answered; the application GUID alone
        // would not tell two sessions of the same game apart.
        desc.guidInstance = found.guidInstance;
        EXPECT_EQ(other->Open(&desc, DPOPEN_JOIN), DP_OK);
        char shortName[] = "OTH";
        // The hex escape ends at the O, which is no hex digit, so the first byte is 0x66 and the
        // name follows. A name starting with a digit or A to F would be drawn into the escape.
        char longName[] = "\x66Other";
        DPNAME name{DPNAME_SIZE, 0, shortName, longName};
        DPID id = 0;
        EXPECT_EQ(other->CreatePlayer(&id, &name, nullptr, nullptr, 0, 0), DP_OK);
        return id;
    }

    // The next message the other machine's player receives.
    std::vector<BYTE> OtherReceives(DPID player, DPID* from = nullptr)
    {
        std::vector<BYTE> message;
        // Polls until a message arrives. If the wait runs out, the returned vector is empty, so
        // callers check its size before reading a record from it.
        WaitFor([&] {
            BYTE buffer[512];
            // Receive() overwrites the size with that of the message, so each attempt must start
            // again from the full buffer.
            DWORD size = sizeof buffer;
            DPID sender = 0;
            DPID to = player;
            if (mOther->Receive(&sender, &to, DPRECEIVE_TOPLAYER, buffer, &size) != DP_OK)
                return false;
            message.assign(buffer, buffer + size);
            if (from != nullptr)
                *from = sender;
            return true;
        });
        return message;
    }

    TempHome mHome;
    // Owned reference, null in tests that never call Other().
    IDirectPlay3A* mOther = nullptr;
};

TEST_F(NetworkLink, ListsReadAsUnenumeratedUntilFilledAndAfterTheLinkCloses)
{
    // Minus one means not enumerated, which differs from zero, an enumerated but empty list. The
    // same checks run before the first use and after CloseLink(), which must bring every list back
    // to this state.
    const auto unenumerated = [] {
        EXPECT_EQ(GetNumLinkDevices(), -1);
        EXPECT_EQ(GetNumSessions(), -1);
        EXPECT_EQ(GetNumPlayers(), -1);
        EXPECT_EQ(GetLinkDeviceName(0), nullptr);
        EXPECT_EQ(GetSessionName(0), nullptr);
        EXPECT_EQ(GetPlayerShortName(0), nullptr);
        EXPECT_EQ(GetPlayerLongName(0), nullptr);
    };
    unenumerated();
    OpenLink();
    EXPECT_EQ(GetNumLinkDevices(), 1);
    EXPECT_STREQ(GetLinkDeviceName(0), "TCP/IP");
    EXPECT_EQ(GetLinkDeviceName(1), nullptr);
    EXPECT_EQ(GetLinkDeviceName(-1), nullptr);
    EXPECT_EQ(CloseLink(), TRUE);
    EXPECT_EQ(lpDirectPlay3A, nullptr);
    unenumerated();
}

TEST_F(NetworkLink, UsingALinkDeviceLogsTheInterfaceAndItsCapabilities)
{
    InitQvPlay();
    EXPECT_FALSE(UseLinkDevice(0)) << "not enumerated yet";
    EnumerateLinkDevices();
    // One device is listed, so number 1 is just past the end. The log shows this as found 1,
    // number 1, and the earlier failure as found 0, number 0.
    EXPECT_FALSE(UseLinkDevice(1));
    ASSERT_TRUE(UseLinkDevice(0));
    EXPECT_EQ(GetLinkMaxBufferSize(), 20480u);
    {
        ReportCapture reports;
        EXPECT_TRUE(UseLinkDevice(0)) << "a second use reports and goes on";
        EXPECT_TRUE(reports.Has("UseLinkDevice: already using a DPlay device!"));
    }
    const std::string log = Log();
    EXPECT_TRUE(Has(log, "Enuming TCP/IP (6)\r\n"));
    EXPECT_TRUE(Has(log, "Can't use link device : Link Devices not found/number incorrect\r\n"
                         "found dev? 0 , dev number: 0\r\n"));
    EXPECT_TRUE(Has(log, "found dev? 1 , dev number: 1\r\n"));
    EXPECT_TRUE(Has(log, "Trying CreateDirectPlayInterface\r\n"));
    EXPECT_TRUE(Has(log, "Past trybool\r\nOk, tried to create that interface...\r\n"
                         "Trying to get a Direct Play 2 Interface\r\nOk, tried to get a Dplay2 interface...\r\n"
                         "Wahay! Got a DPlay2 Interface!\r\n"));
    EXPECT_TRUE(Has(log, "----------------------------------------\r\nDPLAY2 INTERFACE:\r\n\r\n"
                         "DPCaps.dwMaxBufferSize: 20480\r\n"));
    // Each capability is logged as its masked bit, not as 0 or 1: 32 and 64 mean set, 0 means
    // clear.
    EXPECT_TRUE(Has(log, "Flags\r\n\tDPCAPS_GROUPOPTIMIZED: 0\r\n\tDPCAPS_GUARANTEEDOPTIMIZED: 32\r\n"
                         "\tDPCAPS_GUARANTEEDSUPPORTED: 64\r\n\tDPCAPS_ISHOST: 0\r\n"));
}

// Choosing another provider in the network menu closes the open link and sets the layer up again,
// which must not report a second clean-up; the one there is still closes the new link.
TEST_F(NetworkLink, SettingUpAgainAfterClosingKeepsOneCleanUp)
{
    OpenLink();
    // The capture starts after the first set-up, so it covers the close and both later calls to
    // InitQvPlay(), one here and one inside OpenLink().
    ReportCapture reports;
    EXPECT_EQ(CloseLink(), TRUE);
    EXPECT_TRUE(InitQvPlay());
    OpenLink();
    EXPECT_EQ(reports.Count(), 0);
    QvCallAllDestructors();
    EXPECT_EQ(lpDirectPlay3A, nullptr);
}

TEST_F(NetworkLink, CreatingAnInterfaceBeforeInitialisingReportsAndGoesOn)
{
    ReportCapture reports;
    GUID provider = DPSPGUID_TCPIP;
    IDirectPlay3A* object = nullptr;
    EXPECT_EQ(CreateDirectPlayInterface(&provider, &object), DP_OK);
    // The returned object is the layer's own global pointer, so the test does not release it and
    // leaves that to CloseLink() in TearDown().
    EXPECT_EQ(object, lpDirectPlay3A);
    EXPECT_TRUE(reports.Has("InitQvPlay() should have been called before creating directplayinterfaces!"));
}

TEST_F(NetworkLink, WithoutALinkSessionCallsFailAndJoinOutOfRangeNeverAsksDirectPlay)
{
    FindSessions();
    // A failed search still counts as an enumeration: the list is empty, not unenumerated.
    EXPECT_EQ(GetNumSessions(), 0);
    EXPECT_FALSE(JoinSession(0));
    EXPECT_FALSE(CreateSession("nobody", 8));
    EXPECT_FALSE(CreatePlayer("long", "SHT", nullptr, nullptr));
    EXPECT_FALSE(SendData("x", 1, QV_SEND_GUARANTEED, 0));
    DWORD size = RECEIVE_BUFFER_SIZE;
    void* data = nullptr;
    // Starts at a value other than 0, to show that a failed receive resets the sender.
    DPID from = 5;
    EXPECT_FALSE(ReceivePlayerData(&data, &size, &from));
    EXPECT_EQ(from, 0u);
    const std::string log = Log();
    EXPECT_TRUE(Has(log, "Couldn't find sessions because of -\r\nError number 2289500290 - \r\nDPERR_INVALIDOBJECT\r\n"));
    EXPECT_TRUE(Has(log, "(fFoundCurrentSession) && (number<nCurrentSession) FALSE\r\n"));
    // The range check already refused number 0 in an empty list, so the message for a failed
    // DirectPlay join must be missing.
    EXPECT_FALSE(Has(log, "Couldn't join session because of:"));
    EXPECT_TRUE(Has(log, "Failed to create session - reason:\r\nError number 2289500290 - \r\nInvalid object\r\n"));
    // This is the same error code as above, printed as signed: 2289500290 - 4294967296 =
    // -2005467006.
    EXPECT_TRUE(Has(log, "Couldn't create player beacuse of:\r\nError number -2005467006 - \r\nDPERR_INVALIDOBJECT\r\n"));
    EXPECT_TRUE(Has(log, "Couldn't send data because of\r\nUnknown error!\r\n"));
}

TEST_F(NetworkLink, SessionEnumerationStoresNamesWholeUpToItsBoundsAndStopsAtTheTimeout)
{
    FindSessions();
    const auto found = [](const char* name) {
        DPSESSIONDESC2 desc = Desc(name);
        // The name's length serves as instance number, so names of different lengths count as
        // different sessions.
        desc.guidInstance.Data1 = static_cast<DWORD>(std::strlen(name));
        return EnumSessionsCallback(&desc, nullptr, 0, nullptr);
    };
    EXPECT_TRUE(found("R00000000A much longer session name#"));
    // Empties the list, so the next name goes into slot 0, over the longer one.
    FindSessions();
    EXPECT_TRUE(found("Rshort#"));
    EXPECT_STREQ(GetSessionName(0), "Rshort#") << "the old, longer name must not show through";
    const std::string tooLong(70, 'N');
    EXPECT_TRUE(found(tooLong.c_str()));
    // One character of the bound is kept for the terminator.
    EXPECT_EQ(std::string(GetSessionName(1)), tooLong.substr(0, PLAY_SESSION_NAME_CHARS - 1));
    DWORD timeout = 300;
    EXPECT_FALSE(EnumSessionsCallback(nullptr, &timeout, DPESC_TIMEDOUT, nullptr));
    EXPECT_EQ(GetNumSessions(), 2) << "the sessions found before the timeout stay listed";
    // Twelve more on top of the two listed would make 14, so the count must stop at the limit.
    for (int n = 0; n < 12; ++n)
        found("more");
    EXPECT_EQ(GetNumSessions(), MAX_PLAY_SESSIONS);
    EXPECT_TRUE(Has(Log(), "EnumSessionsCallback: Timeout (300)\r\nEnumSessionsCallback: flags (1)\r\n"));
}

TEST_F(NetworkLink, PlayerNumbersAndIdsShareTheNoPlayerValues)
{
    // Id 0 and NO_PLAY_PLAYER stand for each other, even before any player list exists.
    EXPECT_EQ(GetPlayerNumberFromId(0), NO_PLAY_PLAYER);
    EXPECT_EQ(GetPlayerIdFromNumber(NO_PLAY_PLAYER), 0u);
    EnumeratePlayers();
    std::string longName(30, 'L');
    DPNAME name{DPNAME_SIZE, 0, const_cast<LPSTR>("SHORTNAMEOVERFIFTEEN"), longName.data()};
    EXPECT_TRUE(EnumPlayersCallback(42, DPPLAYERTYPE_PLAYER, &name, 0, nullptr));
    EXPECT_EQ(GetNumPlayers(), 1);
    // The two names trade places: the layer's short name comes from DirectPlay's long name, and
    // its long name from the short one. Both are cut to fit, the second to 14 characters.
    EXPECT_EQ(std::string(GetPlayerShortName(0)), longName.substr(0, PLAY_PLAYER_FIRST_NAME_CHARS - 1));
    EXPECT_STREQ(GetPlayerLongName(0), "SHORTNAMEOVERF");
    EXPECT_EQ(GetPlayerNumberFromId(42), 0);
    EXPECT_EQ(GetPlayerIdFromNumber(0), 42u);
    EXPECT_EQ(GetPlayerIdFromNumber(1), 0u) << "beyond the list is no player";
    ReportCapture reports;
    // An unknown id also gives 0, the number of a real player here, so only the report shows that
    // the search failed.
    EXPECT_EQ(GetPlayerNumberFromId(43), 0);
    EXPECT_TRUE(reports.Has("Could not find player no. from player ID"));
}

TEST_F(NetworkLink, HostSessionExchangesMessagesWithAJoinedMachine)
{
    OpenLink();
    ASSERT_TRUE(CreateSession("R00000000HOST#", 8));
    DPID me = 0;
    ASSERT_TRUE(CreatePlayer("\x65Host", "HST", &me, nullptr));
    // CreatePlayer() refreshes the list itself; the test has not called EnumeratePlayers() yet.
    EXPECT_EQ(GetNumPlayers(), 1);
    EXPECT_EQ(FindHostPlayer(), me);

    const DPID other = JoinOther();
    EXPECT_TRUE(IsHostPlayer(me));
    EXPECT_FALSE(IsHostPlayer(other));
    EXPECT_FALSE(IsHostPlayer(other + 1)) << "no such player";
    void* data = nullptr;
    DWORD size = 0;
    DPID from = 99;
    ASSERT_TRUE(WaitFor([&] {
        // The size is both input and output, so every attempt must offer the full buffer size
        // again.
        size = RECEIVE_BUFFER_SIZE;
        return ReceivePlayerData(&data, &size, &from);
    }));
    // Sender 0 marks a system message, here the news that the other machine's player was created.
    EXPECT_EQ(from, 0u);
    DPMSG_CREATEPLAYERORGROUP created;
    ASSERT_GE(size, sizeof created);
    // Copied out because the received bytes need not be aligned for the structure.
    std::memcpy(&created, data, sizeof created);
    EXPECT_EQ(created.dwType, DPSYS_CREATEPLAYERORGROUP);
    EXPECT_EQ(created.dpId, other);
    // The joined player appears in the layer's list once it is enumerated again.
    EnumeratePlayers();
    EXPECT_EQ(GetNumPlayers(), 2);
    EXPECT_STREQ(GetPlayerShortName(1), "\x66Other");
    EXPECT_STREQ(GetPlayerLongName(1), "OTH");
    EXPECT_EQ(GetPlayerNumberFromId(other), 1);

    const BYTE query[16] = {12};
    ASSERT_TRUE(SendData(query, sizeof query, QV_SEND_GUARANTEED_HIGH_PRIORITY, other));
    DPID sender = 0;
    const std::vector<BYTE> atOther = OtherReceives(other, &sender);
    EXPECT_EQ(atOther, std::vector<BYTE>(query, query + sizeof query));
    EXPECT_EQ(sender, me);

    BYTE answer[8] = {13};
    // Sent to all players, yet the host sees the sending player's id and the exact size of 8
    // bytes.
    ASSERT_EQ(mOther->Send(other, DPID_ALLPLAYERS, DPSEND_GUARANTEED, answer, sizeof answer), DP_OK);
    ASSERT_TRUE(WaitFor([&] {
        size = RECEIVE_BUFFER_SIZE;
        return ReceivePlayerData(&data, &size, &from);
    }));
    EXPECT_EQ(from, other);
    EXPECT_EQ(size, sizeof answer);
    EXPECT_EQ(static_cast<BYTE*>(data)[0], 13);

    const std::string log = Log();
    // The description is read right after creation, before any player exists, hence 0 current
    // players.
    EXPECT_TRUE(Has(log, "Created session\r\nTried to get session description\r\nSession description:\r\n"
                         "dwMaxPlayers: 8\r\ndwCurrentPlayers: 0\r\n"));
    EXPECT_TRUE(Has(log, "***CREATED PLAYER !****\r\n"));
}

TEST_F(NetworkLink, JoinDisabledKeepsTheOtherFlagsAndTheLayersOwnSessionName)
{
    OpenLink();
    {
        std::string name = "R00000000HOST#";
        ASSERT_TRUE(CreateSession(name.c_str(), 8));
        // Overwrites the caller's string after the session exists, so a layer that kept only the
        // pointer would later send a row of X.
        name.assign(name.size(), 'X');
    }
    DPID me = 0;
    ASSERT_TRUE(CreatePlayer("\x65Host", "HST", &me, nullptr));
    // The other machine joins after the host's player exists, so the first message it receives
    // should be the changed description.
    const DPID other = JoinOther();

    ASSERT_TRUE(AllowOthersToJoinSession(FALSE));
    std::vector<BYTE> changed = OtherReceives(other);
    DPMSG_SETSESSIONDESC record;
    ASSERT_GE(changed.size(), sizeof record);
    std::memcpy(&record, changed.data(), sizeof record);
    ASSERT_EQ(record.dwType, DPSYS_SETSESSIONDESC);
    EXPECT_EQ(record.dpDesc.dwFlags, DPSESSION_MIGRATEHOST | DPSESSION_KEEPALIVE | DPSESSION_JOINDISABLED);
    // The name travels as text directly behind the fixed record; the pointer inside the record is
    // of no use to the receiver.
    EXPECT_STREQ(reinterpret_cast<const char*>(changed.data()) + sizeof record, "R00000000HOST#");

    // A description taken from a message keeps its name after the message is gone; a name that
    // does not lie inside the message is not read.
    {
        std::vector<BYTE> message(sizeof(DPMSG_SETSESSIONDESC) + 16, 0);
        DPMSG_SETSESSIONDESC fed{DPSYS_SETSESSIONDESC, Desc()};
        fed.dpDesc.dwFlags = DPSESSION_KEEPALIVE;
        fed.dpDesc.dwMaxPlayers = 6;
        // Points just behind the record, where the six bytes of the name, terminator included, are
        // copied below.
        fed.dpDesc.lpszSessionNameA = reinterpret_cast<char*>(message.data()) + sizeof fed;
        std::memcpy(message.data(), &fed, sizeof fed);
        std::memcpy(message.data() + sizeof fed, "Rfed#", 6);
        // This length is one byte too short for the record. The next call passes the whole
        // message, and its values are the ones expected further down.
        HandleSessionDescMessage(message.data(), sizeof fed - 1);
        HandleSessionDescMessage(message.data(), static_cast<DWORD>(message.size()));
        std::fill(message.begin(), message.end(), 0xEE);
    }
    ASSERT_TRUE(AllowOthersToJoinSession(TRUE));
    changed = OtherReceives(other);
    ASSERT_GE(changed.size(), sizeof record);
    std::memcpy(&record, changed.data(), sizeof record);
    // Allowing joins clears only the join flag. Host migration is absent because the fed
    // description, which replaced the old one, did not have it.
    EXPECT_EQ(record.dpDesc.dwFlags, DPSESSION_KEEPALIVE);
    EXPECT_EQ(record.dpDesc.dwMaxPlayers, 6u);
    EXPECT_STREQ(reinterpret_cast<const char*>(changed.data()) + sizeof record, "Rfed#");

    char outside[] = "Routside#";
    DPMSG_SETSESSIONDESC stray{DPSYS_SETSESSIONDESC, Desc(outside)};
    // The length covers the record alone, so the name pointer leads outside the message and the
    // stored name becomes empty.
    HandleSessionDescMessage(&stray, sizeof stray);
    ASSERT_TRUE(SetSessionDetails(nullptr, 8, DPSESSION_MIGRATEHOST | DPSESSION_KEEPALIVE));
    changed = OtherReceives(other);
    // At least one byte must follow the record, or reading the name as a string would run past the
    // end.
    ASSERT_GT(changed.size(), sizeof record);
    EXPECT_STREQ(reinterpret_cast<const char*>(changed.data()) + sizeof record, "");
}

TEST_F(NetworkLink, SessionDescriptionChangesFailOnAJoinedMachine)
{
    IDirectPlay3A* host = Other();
    char hostName[] = "Rremote#";
    DPSESSIONDESC2 desc = Desc(hostName);
    desc.dwMaxPlayers = 8;
    ASSERT_EQ(host->Open(&desc, DPOPEN_CREATE), DP_OK);
    // Must come before FindSessions(), as the search address still names a closed port.
    PointSearchAt(HostDirectPlayQueryPort(host));
    OpenLink();
    FindSessions();
    ASSERT_EQ(GetNumSessions(), 1);
    EXPECT_STREQ(GetSessionName(0), "Rremote#");
    ASSERT_TRUE(JoinSession(0));
    ReportCapture reports;
    // The layer only joined this session, and DirectPlay denies a description change to a machine
    // that is not the host.
    EXPECT_FALSE(AllowOthersToJoinSession(FALSE));
    EXPECT_TRUE(reports.Has("AllowOthersToJoinSession: FAILED"));
    const std::string log = Log();
    // The callback runs twice: once for the session found and once for the timeout that ends the
    // search.
    EXPECT_TRUE(Has(log, "EnumSessionsCallback called\r\nEnumSessionsCallback called\r\nEnumSessionsCallback: Timeout"));
    EXPECT_TRUE(Has(log, "Found sessions\r\n"));
    EXPECT_TRUE(Has(log, "*** JOINED SESSION ****\r\nTried to get session description\r\nSession description:\r\n"
                         "dwMaxPlayers: 8\r\ndwCurrentPlayers: 0\r\n"));
    EXPECT_TRUE(Has(log, "DPERR_ACCESSDENIED\r\n"));
}

}  // namespace
