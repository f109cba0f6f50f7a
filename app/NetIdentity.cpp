/*
 * Finds the machine's IPv4 address and MAC address text from the host name and the interface list.
 * MachineIPv4 tries the resolver first and falls back to a getifaddrs scan. MachineMacText
 * collects link-layer adapters, ranks them with IdentityAdapter and formats the chosen adapter's
 * bytes. IfAddrsList frees the interface list however a scan ends.
 */
#include "app/NetIdentity.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>
#if defined(__linux__)
#include <linux/if_packet.h>
#endif

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>

namespace {

struct IfAddrsDeleter {
    void operator()(ifaddrs* list) const { freeifaddrs(list); }
};
using IfAddrsList = std::unique_ptr<ifaddrs, IfAddrsDeleter>;

// Returns null when getifaddrs fails, and a loop over a null list simply finds nothing.
IfAddrsList interfaces() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return nullptr;
    return IfAddrsList(list);
}

std::string dotted(const in_addr& addr) {
    char text[INET_ADDRSTRLEN] = {};
    if (!inet_ntop(AF_INET, &addr, text, sizeof text))
        return {};
    return text;
}

bool isLoopback(const in_addr& addr) {
    return (ntohl(addr.s_addr) >> 24) == 127;
}

std::string resolvedHostAddress(bool& loopback) {
    char host[256] = {};
    // Passing one byte less than the zeroed buffer keeps a terminating zero even when the name is
    // cut short.
    if (gethostname(host, sizeof host - 1) != 0)
        return {};
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* result = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &result) != 0 || !result)
        return {};
    // Only the first IPv4 result is used.
    const auto* first = reinterpret_cast<const sockaddr_in*>(result->ai_addr);
    std::string text = dotted(first->sin_addr);
    loopback = isLoopback(first->sin_addr);
    freeaddrinfo(result);
    return text;
}

std::string firstInterfaceAddress() {
    IfAddrsList list = interfaces();
    for (ifaddrs* it = list.get(); it; it = it->ifa_next) {
        if (!it->ifa_addr || it->ifa_addr->sa_family != AF_INET || (it->ifa_flags & IFF_LOOPBACK))
            continue;
        const auto* in = reinterpret_cast<const sockaddr_in*>(it->ifa_addr);
        if (!isLoopback(in->sin_addr))
            return dotted(in->sin_addr);
    }
    return {};
}

} // namespace

std::string FormatMacText(const unsigned char* bytes, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        char part[8];
        // part holds at most two hex digits, a separator and the terminator; for example, byte
        // 0x0C becomes "C-".
        std::snprintf(part, sizeof part, "%X%c", unsigned(bytes[i]), i + 1 < count ? '-' : '\n');
        text += part;
    }
    return text;
}

const NetAdapter* IdentityAdapter(const std::vector<NetAdapter>& adapters) {
    auto usable = [](const NetAdapter& a) {
        return !a.loopback && std::any_of(a.mac.begin(), a.mac.end(), [](auto b) { return b; });
    };
    // Lower is better: a virtual interface that is down (ifb0, dummy) may
    // get a new random address at every boot, a network card keeps its own.
    auto rank = [](const NetAdapter& a) { return (a.hasDevice ? 0 : 2) + (a.up ? 0 : 1); };
    const NetAdapter* best = nullptr;
    // Ranks run from 0 (has a device, up) to 3 (no device, down). Strict less-than keeps the
    // earliest adapter among equal ranks.
    for (const NetAdapter& a : adapters)
        if (usable(a) && (!best || rank(a) < rank(*best)))
            best = &a;
    return best;
}

std::vector<NetAdapter> MachineAdapters() {
    std::vector<NetAdapter> adapters;
#if defined(__linux__)
    IfAddrsList list = interfaces();
    for (ifaddrs* it = list.get(); it; it = it->ifa_next) {
        if (!it->ifa_addr || it->ifa_addr->sa_family != AF_PACKET)
            continue;
        const auto* link = reinterpret_cast<const sockaddr_ll*>(it->ifa_addr);
        NetAdapter a;
        a.name = it->ifa_name ? it->ifa_name : "";
        a.up = (it->ifa_flags & IFF_UP) && (it->ifa_flags & IFF_RUNNING);
        a.loopback = it->ifa_flags & IFF_LOOPBACK;
        std::error_code error;
        // The error_code overload turns a filesystem failure into false instead of an exception.
        a.hasDevice = std::filesystem::exists("/sys/class/net/" + a.name + "/device", error);
        // sll_addr holds 8 bytes, so a longer reported length is capped there.
        a.mac.assign(link->sll_addr, link->sll_addr + std::min<std::size_t>(link->sll_halen, 8));
        adapters.push_back(std::move(a));
    }
#endif
    return adapters;
}

std::string MachineMacText() {
    const std::vector<NetAdapter> adapters = MachineAdapters();
    const NetAdapter* a = IdentityAdapter(adapters);
    return a ? FormatMacText(a->mac.data(), a->mac.size()) : std::string();
}

std::string MachineIPv4() {
    bool loopback = false;
    std::string resolved = resolvedHostAddress(loopback);
    // A loopback answer is kept only as a last resort: it is returned when no interface has
    // another IPv4 address.
    if (!resolved.empty() && !loopback)
        return resolved;
    std::string own = firstInterfaceAddress();
    return own.empty() ? resolved : own;
}
