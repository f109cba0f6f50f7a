// The machine's identity as the login records it and the record server sees
// it: its IPv4 address in dotted form and its MAC address text.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Each byte in upper-case hexadecimal without leading zeros, "-" between the
// bytes and a line feed after the last: 00-1A-2B-0C-4D-5E gives
// "0-1A-2B-C-4D-5E\n". No bytes give an empty text.
std::string FormatMacText(const unsigned char* bytes, std::size_t count);

// A network adapter as the machine identity sees it.
struct NetAdapter {
    std::string name;
    bool up = false; // administratively up and running
    bool loopback = false;
    bool hasDevice = false; // backed by a device (not a virtual interface)
    std::vector<unsigned char> mac;
};

// The adapter that identifies the machine: one with a hardware address that
// is up and backed by a device, else one backed by a device, else one that
// is up, else any; the first of its kind in the list. Loopback and empty or
// all-zero addresses never count. Null when none has an address.
const NetAdapter* IdentityAdapter(const std::vector<NetAdapter>& adapters);

// The adapters of this machine, in the system's order.
std::vector<NetAdapter> MachineAdapters();

// The MAC address text of the identity adapter; empty when there is none.
std::string MachineMacText();

// The host name resolved to its first IPv4 address. When the name does not
// resolve, or resolves only to a loopback address (as the usual /etc/hosts
// entry does), the first non-loopback IPv4 address of an interface is used if
// there is one. Empty when nothing is found.
std::string MachineIPv4();
