// zt list: the plugin's identity and its parameter table as a host sees it.
#pragma once

#include <string>
#include <vector>

namespace zt::cli {

struct ListOptions {
    std::string plugin;
    // Applied before the values are shown, to check what they resolve to.
    std::vector<std::string> sets;
    std::string preset;      // read before the sets
    std::string savePreset;  // every value, after the settings, written here
};

int runList(const ListOptions& options);

}  // namespace zt::cli
