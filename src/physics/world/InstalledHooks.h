#pragma once

// The process-wide slot of a hooks class: the installed implementation, or
// the class's own do-nothing default.
template <class T>
struct InstalledHooks {
    static T* Get() { return Slot(); }
    static void Set(T* hooks) { Slot() = hooks ? hooks : &Default(); }

private:
    static T& Default()
    {
        static T none;
        return none;
    }
    static T*& Slot()
    {
        static T* slot = &Default();
        return slot;
    }
};
