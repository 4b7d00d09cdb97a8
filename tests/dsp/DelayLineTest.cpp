#include "dsp/DelayLine.h"

#include <gtest/gtest.h>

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

} // namespace
