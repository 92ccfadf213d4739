#pragma once
// Counts the database requests by type, then lets the request builder run them; and how often a
// stand-in of FakeFrame.h recorded a call.

#include "records/DbRequest.h"
#include "records/DoDbRequest.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

inline int Recorded(const std::vector<std::string>& calls, const std::string& call) {
    return static_cast<int>(std::count(calls.begin(), calls.end(), call));
}

struct RequestCounter {
    std::map<DbRequestType, int> byType;

    int Total() const {
        int total = 0;
        for (const auto& [type, count] : byType)
            total += count;
        return total;
    }
    auto Runner() {
        return [this](DbRequest& request) {
            ++byType[request.type];
            return DoDbRequest(request);
        };
    }
};
