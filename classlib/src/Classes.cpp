// TComponent: the owner/owned relation. An owner keeps its components in insertion order and
// destroys them last added first; a component destroyed on its own leaves its owner's list.
#include "classlib/Classes.h"

#include <algorithm>

namespace classlib {

TComponent::TComponent(TComponent* owner) {
  if (owner != nullptr) owner->InsertComponent(this);
}

TComponent::~TComponent() {
  DestroyComponents();
  if (owner_ != nullptr) owner_->RemoveComponent(this);
}

void TComponent::DestroyComponents() {
  // Each component leaves the list before it is destroyed, so its destructor (and anything
  // it destroys in turn) sees a list without it.
  while (!components_.empty()) {
    TComponent* component = components_.back();
    RemoveComponent(component);
    delete component;
  }
}

TComponent* TComponent::FindComponent(const std::string& name) const {
  if (name.empty()) return nullptr;
  for (TComponent* component : components_) {
    if (CompareText(component->Name(), name) == 0) return component;
  }
  return nullptr;
}

void TComponent::InsertComponent(TComponent* component) {
  components_.push_back(component);
  component->owner_ = this;
}

void TComponent::RemoveComponent(TComponent* component) {
  auto it = std::find(components_.begin(), components_.end(), component);
  if (it != components_.end()) components_.erase(it);
  component->owner_ = nullptr;
}

}  // namespace classlib
