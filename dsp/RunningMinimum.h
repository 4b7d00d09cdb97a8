#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vl::dsp
{

// The smallest of the last `window` values pushed, in constant time per push: a
// monotonic queue in which every value enters and leaves once. Sized in
// prepare(); push() never allocates.
class RunningMinimum
{
public:
    // A window of `initial` values.
    void prepare (int windowLength, double initial)
    {
        window = windowLength > 1 ? windowLength : 1;
        values.assign ((std::size_t) window, 0.0);
        stamps.assign ((std::size_t) window, 0);
        reset (initial);
    }

    // As if the whole window had just been filled with `initial`.
    void reset (double initial) noexcept
    {
        head = 0;
        count = 1;
        now = 0;
        values[0] = initial;
        stamps[0] = -1; // the newest of the window's imagined `initial` values
    }

    // Stores x and returns the minimum of it and the window - 1 values before it.
    double push (double x) noexcept
    {
        if (count > 0 && stamps[(std::size_t) head] <= now - window)
        {
            head = next (head);
            --count;
        }
        // Values at or above x can never be the minimum again while x is in the window.
        while (count > 0 && values[(std::size_t) back()] >= x)
            --count;

        const int slot = count == 0 ? head : next (back());
        values[(std::size_t) slot] = x;
        stamps[(std::size_t) slot] = now++;
        ++count;
        return values[(std::size_t) head];
    }

private:
    int next (int i) const noexcept { return i + 1 == window ? 0 : i + 1; }
    int back() const noexcept
    {
        const int i = head + count - 1;
        return i >= window ? i - window : i;
    }

    std::vector<double> values;
    std::vector<int64_t> stamps;
    int window = 1, head = 0, count = 0;
    int64_t now = 0;
};

} // namespace vl::dsp
