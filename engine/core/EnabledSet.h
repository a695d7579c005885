#pragma once
// The enabled components of one type, kept by the components themselves (add in OnEnable, remove
// in OnDisable), so that systems which look for them every frame (canvases, cameras) need not walk
// every object of the scene. Ordered by object creation, as a walk of the scene would find them.

#include <algorithm>
#include <vector>

#include "engine/core/GameObject.h"

namespace eng {

template <class T>
class EnabledSet {
public:
    static void Add(T* item) {
        auto& items = Items();
        if (std::find(items.begin(), items.end(), item) != items.end()) return;
        const auto at = std::upper_bound(items.begin(), items.end(), item, [](const T* a, const T* b) {
            return a->gameObject().Id() < b->gameObject().Id();
        });
        items.insert(at, item);
    }
    static void Remove(T* item) { std::erase(Items(), item); }
    // Enabled components whose objects may still be inactive; callers check ActiveInHierarchy().
    static const std::vector<T*>& All() { return Items(); }

private:
    static std::vector<T*>& Items() {
        static std::vector<T*> items;
        return items;
    }
};

}  // namespace eng
