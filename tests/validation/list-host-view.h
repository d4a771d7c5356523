// What the host knows of a list module: the last value it set or the module
// sent on each pin. After an item was set and after a cut of the list, the
// list on pin 0 must be the join of the items as the host knows them; a list
// the host set without notifying it stands until the next of those.
#pragma once

#include "tests/support/test-gui-host.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmo::validation
{

class ListHostView
{
public:
    // separator ", " or "; "; numbers: items are floats written with four decimals.
    ListHostView(std::u16string separator, bool numbers);

    // The module takes an item value (pinId >= 1, size >= 0): the items grow to
    // pinId, the item becomes what the module keeps of the bytes.
    void itemSet(int32_t pinId, const std::vector<uint8_t>& bytes, int32_t size);
    // The host stored a list text in pin 0 without notifying it.
    void listSet(std::u16string text);
    // The module sent a value.
    void sent(const velmo::host::Transmission& t);
    // After a cut: the items are what the module sent.
    void cutDone();

    // Whether pin 0 holds the join of the items; fills why when not.
    bool listMatchesItems(std::string& why) const;
    size_t itemCount() const { return items.size(); }
    const std::u16string& list() const { return listView; }
    bool mustMatch() const { return consistent; }

    // The join of the items as the module writes it.
    std::u16string joinedItems() const;

private:
    std::u16string itemText(const std::vector<uint8_t>& item) const;

    std::u16string separator;
    bool numbers;
    std::vector<std::vector<uint8_t>> items;  // each as the module sends it
    std::u16string listView;
    bool consistent = true;
};

// A float written with four decimals after the point, '.' whatever the
// locale; 'inf', '-inf', 'nan' for the others.
std::u16string fourDecimals(float value);

}  // namespace velmo::validation
