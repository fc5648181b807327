#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Writer side of a per-peer dictionary: the ids whose values the frame being
// built carries, and the ids the receiver is known to hold because a frame
// that carried them was confirmed.
class DictionaryConfirmations {
public:
    void Carried(uint16_t id) { carried.push_back(id); }
    size_t CarriedCount() const { return carried.size(); }
    // Forgets what was carried after the first n (a record not sent).
    void DropCarriedFrom(size_t n);
    // The current frame's carried ids; the list starts empty again.
    std::vector<uint16_t> TakeCarried();
    void Confirm(const std::vector<uint16_t>& carriedIds);
    bool IsConfirmed(uint16_t id) const { return id < confirmed.size() && confirmed[id]; }
    // How many ids from 0 on are all confirmed.
    int ConfirmedPrefix() const;
    void Clear();

private:
    std::vector<uint16_t> carried;
    std::vector<bool> confirmed;
};
