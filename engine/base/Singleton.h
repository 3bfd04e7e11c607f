#pragma once
// Process-wide services reached through getInstance(): made on first use and
// kept until destroyInstance() (which the process never calls; tests do).
//
//   class Missions : public engine::Singleton<Missions> {
//       friend class engine::Singleton<Missions>;   // reaches the constructor
//       Missions();
//       void onSingletonCreated();                 // optional set-up after new
//   };
//
// A class whose tear-down needs more than its destructor declares its own
// static destroyInstance() and calls Singleton<T>::destroyInstance() from it.
namespace engine {

template <class T>
class Singleton {
public:
    static T* getInstance() {
        if (!s_instance) {
            s_instance = new T();
            s_instance->onSingletonCreated();
        }
        return s_instance;
    }
    static bool hasInstance() { return s_instance != nullptr; }
    // Deletes the instance; getInstance() still answers it while its
    // destructor runs, and makes a fresh one afterwards.
    static void destroyInstance() {
        delete s_instance;
        s_instance = nullptr;
    }

protected:
    Singleton() = default;
    ~Singleton() = default;
    // Set-up that needs the instance reachable (hidden by T when it has any).
    void onSingletonCreated() {}

private:
    static inline T* s_instance = nullptr;
};

}  // namespace engine
