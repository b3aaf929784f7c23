#pragma once
// Which hosts feed content may make the program reach by itself. An image, a logo or a favicon that a
// feed names is loaded only from a public address: a feed must not make the program (or the web engine
// of the headline page) send requests to the user's router, a service on the user's own computer or the
// cloud's metadata address. Refused are the loopback, private, shared (carrier-grade NAT), link-local,
// unique-local, multicast, reserved, unspecified, benchmarking, documentation and translation addresses
// and the tunnels that carry a local IPv4 address (the special-purpose registries' blocks that are not
// reachable from everywhere), in every form a resolver or a browser
// reads as a number ("0x7f000001", "2130706433", "0177.0.0.1", "127.1", "::ffff:10.0.0.1"), the names
// "localhost" and "*.localhost", and any host that is not a well-formed name or address (a browser could
// read it otherwise than we do). Every other name is public: where it resolves to is checked by the
// transfer that connects (engine/downloader.h).
//
// Pure functions, without state; no wx, no network.
#include <array>
#include <cstdint>
#include <string_view>

// The host part of a URL as its parser gives it: a name, an IPv4 address in any numeric form, or an
// IPv6 address in brackets. ASCII letters in any case; one trailing dot is allowed.
bool isPublicHost(std::string_view host);

// A numeric address as a resolver or libcurl writes it ("93.184.216.34", "2001:db8::1", no brackets);
// false for text that is no address.
bool isPublicAddress(std::string_view numeric);

// The same for binary addresses (IPv4 in host byte order; IPv6 in network byte order).
bool isPublicIpv4(std::uint32_t address);
bool isPublicIpv6(const std::array<std::uint8_t, 16> &address);
