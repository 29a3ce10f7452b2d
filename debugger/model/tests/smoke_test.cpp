#include <gtest/gtest.h>
#include "fake_model.h"
TEST(Smoke, Builds) { SUCCEED(); }
