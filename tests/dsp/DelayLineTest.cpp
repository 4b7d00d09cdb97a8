/*
 * Pins push() to exact arithmetic with a counting signal, where each output value tells which
 * input it came from, then uses push() as the reference for process().
 */
#include "dsp/DelayLine.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

TEST (DelayLine, DelaysByExactlyItsDelay)
{
    for (int delay : { 0, 1, 5, 64 })
    {
        vl::dsp::DelayLine line;
        line.prepare (delay);
        for (int i = 0; i < 200; ++i)
        {
            const float out = line.push ((float) (i + 1));
            // Zeros come out until the first input arrives: with delay 5, sample 5 returns 5 + 1 -
            // 5 = 1.
            EXPECT_EQ (out, i < delay ? 0.0f : (float) (i + 1 - delay)) << "delay " << delay << " sample " << i;
        }
    }
}

TEST (DelayLine, ClearForgetsHistory)
{
    vl::dsp::DelayLine line;
    line.prepare (3);
    for (int i = 0; i < 3; ++i)
        line.push (1.0f);
    line.clear();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (line.push (0.0f), 0.0f);
}

// process() copies runs of the ring at once; it must equal one push per sample for
// every delay and call length, in place or not.
TEST (DelayLine, ProcessEqualsPushAtAnyCallLength)
{
    for (int delay : { 0, 1, 5, 64 })
        for (bool inPlace : { false, true })
        {
            vl::dsp::DelayLine byPush, byProcess;
            byPush.prepare (delay);
            byProcess.prepare (delay);
            int next = 1;
            // Both lines keep their state across these calls, so a wrong ring position after one
            // length, even 0, shows up in a later one.
            for (int length : { 1, 7, 64, 65, 3, 512, 0, 130, 1, 1 })
            {
                // The inputs count up from 1, so a leftover -1 marks an output that was not
                // written.
                std::vector<float> in ((size_t) length), out ((size_t) length, -1.0f);
                for (auto& x : in)
                    x = (float) next++;
                if (inPlace)
                {
                    // Only the copy is overwritten; `in` still feeds push() below.
                    out = in;
                    byProcess.process (out.data(), out.data(), length);
                }
                else
                {
                    byProcess.process (in.data(), out.data(), length);
                }
                for (int i = 0; i < length; ++i)
                    ASSERT_EQ (out[(size_t) i], byPush.push (in[(size_t) i])) << "delay " << delay << " length " << length << " at " << i;
            }
        }
}

} // namespace
