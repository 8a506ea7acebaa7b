// Another machine of a network game beside the program's own link layer: a DirectPlay object of
// its own that joins the layer's session or hosts one for the layer to join, and sends and
// receives as its player. Everything stays on 127.0.0.1.
#pragma once

#include "host/dplay/dplay.h"

#include <cstdint>
#include <string>
#include <vector>

class NetPeer {
public:
    NetPeer();
    ~NetPeer();
    NetPeer(const NetPeer&) = delete;
    NetPeer& operator=(const NetPeer&) = delete;

    // Joins the first session that answers on the query port of 127.0.0.1 and creates its
    // player under the given names; false when any step fails.
    bool Join(const GUID& application, WORD queryPort, const char* longName = "\x66Peer", const char* shortName = "PER");
    // Hosts a session of that name and creates its player; the layer's searches are pointed at it.
    bool Host(const GUID& application, const char* sessionName, const char* longName = "\x65Host",
              const char* shortName = "HST");
    DPID Id() const { return mId; }
    IDirectPlay3A* Object() const { return mObject; }

    bool Send(const void* bytes, DWORD size, DWORD flags = DPSEND_GUARANTEED, DPID to = DPID_ALLPLAYERS);
    // The next game message of the given type for this player (others are skipped), waited for
    // a few seconds; empty when none came.
    std::vector<BYTE> ReceiveType(std::uint32_t type, DPID* from = nullptr);
    // The same without waiting: empty when no such message is waiting now.
    std::vector<BYTE> TakeType(std::uint32_t type, DPID* from = nullptr);
    // Every message waiting now, dropped.
    void Drain();

private:
    IDirectPlay3A* mObject = nullptr;
    DPID mId = 0;
};

// Points the link layer's session searches at a port of 127.0.0.1 and makes hosts take free
// ports; nothing a test does searches the local network.
void KeepNetworkOnLoopback(WORD searchPort = 9);
// Waits until a message is waiting for the program's own link layer; false after a few seconds.
bool WaitForLinkMessage();
