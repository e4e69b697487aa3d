// Registration of a table of member natives of one native class T: each row pairs the exact
// signature text with the member function that implements it, bound as
// GSCPPNativeFunction<T> under the script class name; rows are registered in table order,
// each in front of the machine's native list, so a later registration of the same
// signature and class wins; an allocation failure inside one stops the calling script thread.
// Plain-function natives use GSRegisterPlainNatives.
#pragma once

#include <new>
#include <span>
#include <string>

#include "engine/pstring.h"
#include "script_natives/native_arguments.h"
#include "script_runtime/gs_machine.h"
#include "script_runtime/gs_native_function.h"
#include "script_runtime/gs_plain_native_table.h"

// A member native that turns an allocation failure into a stopping exception on the
// calling script thread, so no native lets std::bad_alloc out into the machine.
template <class T> class GuardedNativeFunction : public GSCPPNativeFunction<T> {
  public:
    using GSCPPNativeFunction<T>::GSCPPNativeFunction;

    bool Call(GSObject* object, GSStack* stack) override {
        try {
            return GSCPPNativeFunction<T>::Call(object, stack);
        } catch (const std::bad_alloc&) {
            const std::string text = std::string(this->Signature().View()) + "> out of memory";
            RaiseScriptError(text.c_str());
            return true;
        }
    }
};

template <class T> struct MemberNative {
    const char* signature;
    typename GSCPPNativeFunction<T>::Member member;
};

template <class T>
void RegisterMemberNatives(GSMachine& machine, const char* className, std::span<const MemberNative<T>> natives) {
    const Kiv::PString name(className);
    for (const MemberNative<T>& native : natives)
        machine.RegisterNative(new GuardedNativeFunction<T>(name, Kiv::PString(native.signature), native.member));
}
