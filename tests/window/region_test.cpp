// Regions: Xlib computes them in the client, so they need no X server. A region that nothing was
// made of yet, one emptied by an operation and one moved from all count as the same empty set.
#include <gtest/gtest.h>

#include "x11/region.h"

namespace {

using tolvane::x11::Region;

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(Region, EmptyRegionsAreEqualHoweverTheyCameAbout) {
  Region untouched;
  Region noArea(RECT{5, 5, 5, 20});
  Region emptied(RECT{0, 0, 10, 10});
  emptied.Subtract(Region(RECT{-1, -1, 11, 11}));
  Region movedFrom(RECT{0, 0, 4, 4});
  Region target = std::move(movedFrom);
  for (const Region* region : {&untouched, &noArea, &emptied, &movedFrom}) {
    EXPECT_TRUE(region->IsEmpty());
    EXPECT_TRUE(SameRect(region->Box(), RECT{0, 0, 0, 0}));
    EXPECT_TRUE(*region == untouched);
    EXPECT_FALSE(*region == target);
  }
  movedFrom.Unite(Region(RECT{1, 2, 3, 4}));  // a moved-from region is usable again
  EXPECT_TRUE(SameRect(movedFrom.Box(), RECT{1, 2, 3, 4}));
}

TEST(Region, OperationsGiveTheSetsTheyName) {
  const RECT a{0, 0, 10, 10}, b{5, 5, 15, 15};
  struct Case {
    const char* name;
    void (Region::*operation)(const Region&);
    RECT box;
    bool isItsBox;  // a single rectangle
  };
  const Case cases[] = {
      {"unite", &Region::Unite, RECT{0, 0, 15, 15}, false},
      {"intersect", &Region::Intersect, RECT{5, 5, 10, 10}, true},
      {"subtract", &Region::Subtract, RECT{0, 0, 10, 10}, false},
      {"exclusive or", &Region::ExclusiveOr, RECT{0, 0, 15, 15}, false},
  };
  for (const Case& test : cases) {
    Region region(a);
    (region.*test.operation)(Region(b));
    EXPECT_TRUE(SameRect(region.Box(), test.box)) << test.name;
    EXPECT_EQ(region == Region(test.box), test.isItsBox) << test.name;
  }
}

TEST(Region, OperandsMayBeTheRegionItself) {
  Region region(RECT{0, 0, 10, 10});
  region.Unite(region);
  EXPECT_TRUE(region == Region(RECT{0, 0, 10, 10}));
  region.Intersect(region);
  EXPECT_TRUE(region == Region(RECT{0, 0, 10, 10}));
  region.Subtract(region);
  EXPECT_TRUE(region.IsEmpty());
}

TEST(Region, CopiesAreIndependent) {
  Region original(RECT{0, 0, 10, 10});
  Region copy = original;
  copy.Offset(3, 4);
  Region assigned;
  assigned = original;
  assigned.Subtract(Region(RECT{0, 0, 5, 10}));
  EXPECT_TRUE(SameRect(original.Box(), RECT{0, 0, 10, 10}));
  EXPECT_TRUE(SameRect(copy.Box(), RECT{3, 4, 13, 14}));
  EXPECT_TRUE(SameRect(assigned.Box(), RECT{5, 0, 10, 10}));
  Region empty;
  empty.Offset(7, 7);
  EXPECT_TRUE(empty.IsEmpty());
}

}  // namespace
