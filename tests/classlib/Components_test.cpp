// TComponent: ownership, destruction order and lookup by name.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "classlib/Classes.h"

namespace classlib {
namespace {

// A component that writes its name to a shared log when it is destroyed.
class Logged : public TComponent {
 public:
  Logged(TComponent* owner, std::string name, std::vector<std::string>& log)
      : TComponent(owner), log_(log) {
    SetName(std::move(name));
  }
  ~Logged() override { log_.push_back(Name()); }

 private:
  std::vector<std::string>& log_;
};

std::vector<std::string> Names(const TComponent& owner) {
  std::vector<std::string> names;
  for (int i = 0; i < owner.ComponentCount(); ++i) names.push_back(owner.Component(i)->Name());
  return names;
}

TEST(Component, OwnerListsInInsertionOrderAndDestroysLastAddedFirst) {
  std::vector<std::string> log;
  auto owner = std::make_unique<Logged>(nullptr, "owner", log);
  auto* a = new Logged(owner.get(), "a", log);
  new Logged(a, "a1", log);
  new Logged(owner.get(), "b", log);
  new Logged(owner.get(), "c", log);

  EXPECT_EQ(Names(*owner), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(a->Owner(), owner.get());

  owner.reset();
  // Each component's own destructor runs before it destroys what it owns.
  EXPECT_EQ(log, (std::vector<std::string>{"owner", "c", "b", "a", "a1"}));
}

TEST(Component, DestroyedComponentLeavesItsOwner) {
  std::vector<std::string> log;
  auto owner = std::make_unique<TComponent>(nullptr);
  new Logged(owner.get(), "a", log);
  auto* b = new Logged(owner.get(), "b", log);
  new Logged(owner.get(), "c", log);

  delete b;
  EXPECT_EQ(Names(*owner), (std::vector<std::string>{"a", "c"}));

  owner.reset();
  EXPECT_EQ(log, (std::vector<std::string>{"b", "c", "a"}));
}

// A component that destroys another component of the same owner when it is destroyed.
class SiblingKiller : public TComponent {
 public:
  SiblingKiller(TComponent* owner, TComponent* victim) : TComponent(owner), victim_(victim) {}
  ~SiblingKiller() override { delete victim_; }

 private:
  TComponent* victim_;
};

TEST(Component, ComponentThatDestroysASiblingDuringItsOwnersDestruction) {
  std::vector<std::string> log;
  auto owner = std::make_unique<TComponent>(nullptr);
  auto* first = new Logged(owner.get(), "first", log);
  new Logged(owner.get(), "second", log);
  new SiblingKiller(owner.get(), first);

  owner.reset();  // each component is destroyed exactly once (AddressSanitizer checks)
  EXPECT_EQ(log, (std::vector<std::string>{"first", "second"}));
}

TEST(Component, DestroyComponentsEmptiesTheOwnerAndKeepsIt) {
  std::vector<std::string> log;
  TComponent owner(nullptr);
  new Logged(&owner, "a", log);
  new Logged(&owner, "b", log);

  owner.DestroyComponents();
  EXPECT_EQ(owner.ComponentCount(), 0);
  EXPECT_EQ(log, (std::vector<std::string>{"b", "a"}));
}

TEST(Component, FindComponentIgnoresAsciiCase) {
  TComponent owner(nullptr);
  auto* button = new TComponent(&owner);
  button->SetName("OKBtn");
  new TComponent(&owner);  // unnamed: looking up "" must not find it

  struct Case {
    const char* name;
    TComponent* expected;
  };
  const Case cases[] = {
      {"OKBtn", button}, {"okbtn", button},   {"OKBTN", button},
      {"OKBt", nullptr}, {"OKBtn ", nullptr}, {"", nullptr},
  };
  for (const Case& c : cases) EXPECT_EQ(owner.FindComponent(c.name), c.expected) << c.name;
}

}  // namespace
}  // namespace classlib
