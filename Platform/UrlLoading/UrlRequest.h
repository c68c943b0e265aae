#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// What a connection sends. The URL carries no user-info: credentials travel in user/password
// and are offered only when the server asks.
struct UrlRequest
{
    std::string url;
    std::string method = "GET";
    std::vector<uint8_t> body;
    // Sent in this order.
    std::vector<std::pair<std::string, std::string>> headers;
    bool hasCredentials = false;
    std::string user;
    std::string password;
};
