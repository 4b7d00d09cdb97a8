/*
 * Checks that images are found by their bare name, resources by the name with "_png", and that an
 * image still in use is shared rather than decoded again.
 */
#include "ui/Images.h"

#include <gtest/gtest.h>

namespace
{
TEST (Images, AbsentNamesGiveEmptyImagesAndNoResource)
{
    EXPECT_FALSE (vl::ui::loadImage ("nope").isValid());
    EXPECT_FALSE (vl::ui::loadImage ("").isValid());
    EXPECT_FALSE (vl::ui::loadImage ("face_png").isValid()); // the loader appends "_png" itself
    EXPECT_FALSE (vl::ui::hasResource ("trimkey_lit_png"));
    EXPECT_FALSE (vl::ui::hasResource ("face"));
    EXPECT_FALSE (vl::ui::hasResource ("face.png"));
    EXPECT_TRUE (vl::ui::hasResource ("face_png"));
    EXPECT_TRUE (vl::ui::hasResource ("trimkey_up_png"));
}

TEST (Images, EachImageIsDecodedOnceWhileHeld)
{
    const auto first = vl::ui::loadImage ("knobS");
    const auto second = vl::ui::loadImage ("knobS");
    // Needed before the comparison, since two empty images would have equal null pointers.
    ASSERT_TRUE (first.isValid());
    EXPECT_EQ (first.getPixelData(), second.getPixelData());
}
} // namespace
