// Registration: a class names its base once (MZ_SCRIPT), add<T>() registers that base first,
// and the start-up check refuses a registry whose chains differ from the C++ classes.
#include "engine/core/registry.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using engine::Registry;

class RegBase : public engine::Component {
 public:
  MZ_SCRIPT(RegBase, engine::Component);
  int count = 0;
  int Twice() { return 2 * count; }
  static void bind(engine::Binder<RegBase>& b) { b.member<&RegBase::count>("count").method<&RegBase::Twice>("Twice"); }
};

class RegDerived : public RegBase {
 public:
  MZ_SCRIPT(RegDerived, RegBase);
};

TEST(Registry, RegisteringADerivedTypeFirstRegistersItsBaseFirst) {
  // The derived type comes first in the list; its base is registered on the way.
  const engine::TypeInfo& derived = Registry::instance().add<RegDerived>();
  const engine::TypeInfo* base = Registry::instance().find("RegBase");
  ASSERT_NE(base, nullptr);
  EXPECT_EQ(derived.base, base);
  // So the inherited member and method are there, read and write.
  auto c = Registry::instance().create("RegDerived");
  ASSERT_NE(c, nullptr);
  ASSERT_NE(derived.find_field("count"), nullptr);
  EXPECT_EQ(derived.find_field("count")->assign(c.get(), engine::Value(21)), "");
  ASSERT_NE(derived.find_method("Twice", 0), nullptr);
  EXPECT_EQ(std::get<int>(derived.find_method("Twice", 0)->call(c.get(), {})), 42);
  ASSERT_NE(derived.find_property("count"), nullptr);
  EXPECT_EQ(std::get<int>(derived.find_property("count")->get(c.get())), 21);
  // A value that does not fit the member is refused with a reason, the member untouched.
  EXPECT_NE(derived.find_field("count")->assign(c.get(), engine::Value(std::string("many"))), "");
  EXPECT_EQ(static_cast<RegDerived*>(c.get())->count, 21);
}

// Leaf derives from Mid, but declares Base as its registered base: its registered chain skips
// Mid, so it would lose Mid's fields, methods and injects without a word.
class RegMid : public RegBase {
 public:
  MZ_SCRIPT(RegMid, RegBase);
};
class RegLeaf : public RegMid {
 public:
  MZ_SCRIPT(RegLeaf, RegBase);
};

TEST(Registry, TheStartUpCheckNamesATypeWhoseChainSkipsARegisteredBase) {
  Registry::instance().add<RegLeaf>();
  Registry::instance().add<RegMid>();
  const auto problems = Registry::instance().verify();
  const auto named = std::find_if(problems.begin(), problems.end(), [](const std::string& p) {
    return p.find("RegLeaf derives from RegMid") != std::string::npos && p.find("RegLeaf -> RegBase") != std::string::npos;
  });
  EXPECT_NE(named, problems.end()) << "problems: " << problems.size();
  // Nothing else of this file is blamed.
  for (const auto& p : problems) EXPECT_EQ(p.find("RegDerived"), std::string::npos) << p;
  // The program refuses to go on: exit code 2, the types named on stderr.
  EXPECT_EXIT(Registry::instance().verify_or_exit(), testing::ExitedWithCode(2), "RegLeaf derives from RegMid");
}

}  // namespace
