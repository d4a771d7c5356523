// Walks the items of an extension list text.
//
// List form: items separated by ",", each trimmed of white space; an item may
// carry its id after "=" ('low=1, high=5'), otherwise it takes the id after the
// previous item's (the first: 0). 'txt,' has one item, ',txt' two.
//
// Range form: the text starts with "range", one character that is skipped,
// then the first and the last id separated by ","; the items are the ids in
// ascending order, written in decimal. Without a "," the range holds the one
// id ('range 10' gives '10'); "range" with nothing after its sixth character
// holds no item and counts 0. A last id below the first gives no item.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velmo::text_file
{

class EnumListIterator
{
public:
    // A list text is copied; of a range text only its bounds are kept.
    explicit EnumListIterator(std::u16string_view listText);

    // The start of listText that holds its first n items (n at least 1) and
    // no other: a list is cut just after its n-th ",", a range is whole. An
    // iterator over it walks the same first n items as one over listText,
    // with the same ids, and has items exactly when listText has. Reads no
    // further than that n-th ",".
    static std::u16string_view leadingItems(std::u16string_view listText, int32_t n);

    // 0 for a list without items (the empty text, or "range" with no bounds),
    // else the number of items the text describes (at most INT32_MAX); a
    // range counts the ids between its bounds either way round, so 'range
    // 4,2' counts 3 though a walk gives no item. Scans a list text whole;
    // isEmpty() tells count() == 0 at once.
    int32_t count() const;
    // count() == 0, without counting.
    bool isEmpty() const;
    // Moves to the first item; atEnd() when there is none.
    void first();
    // Moves to the next item; atEnd() after the last.
    void next();
    bool atEnd() const { return index == -1; }

    // The text of the current item.
    const std::u16string& itemText() const { return text; }

protected:
    // The current item's index from 0 (-1 before the first and after the
    // last) and its id; tests read them through a class of their own.
    int32_t index = -1;
    int32_t id = 0;

private:
    void nextInList();
    void nextInRange();

    std::u16string source;  // list form only
    std::u16string text;
    bool isRange = false;
    bool rangeHasBounds = false;
    std::size_t position = 0;  // list form: where the next item starts
    int32_t rangeStart = 0;
    int32_t rangeEnd = 0;
};

}  // namespace velmo::text_file
