/*
 * Checks how calls made by name, or by a number resolved from a name, reach a Dispatch object and
 * how results, by-reference writes and failures come back. CallMethod, GetProperty and SetProperty
 * are aimed at small in-memory objects whose Invoke records what it was given, so a test makes a
 * call and then reads the record. The record covers a single call, so the expectations about one
 * call have to run before the next is made. Failures arrive as EOleException and are told apart by
 * code.
 */
#include "platform/automation/dispatch.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/gtest_printers.h"

namespace automation {
namespace {

// Remembers the last call and, for a member named "Swap", writes into its first argument.
class Echo : public Dispatch {
  public:
    // Records first and acts afterwards: for Swap lastArgs keeps the value that came in, not the
    // one written, and for Missing the record is complete before the throw. Names other than these
    // two get the argument count as their result.
    Variant Invoke(std::string_view name, InvokeKind kind, std::span<Argument> args) override {
        lastName = std::string(name);
        lastKind = kind;
        lastArgs.clear();
        byRef.clear();
        for (const Argument& arg : args) {
            lastArgs.push_back(arg.Value());
            byRef.push_back(arg.IsByRef());
        }
        if (name == "Swap") {
            // Swap has to be called with at least one argument, as args[0] of an empty span is
            // undefined.
            args[0].Value() = Variant("written by the callee");
            return Variant(true);
        }
        if (name == "Missing") throw EOleException(DISP_E_UNKNOWNNAME, "Неизвестное имя.");
        return Variant(static_cast<std::int32_t>(args.size()));
    }

    std::string lastName;
    InvokeKind lastKind = InvokeKind::Method;
    std::vector<Variant> lastArgs;
    std::vector<bool> byRef;
};

TEST(DispatchTest, HelpersInvokeByNameWithTheirKindAndArgumentsInOrder) {
    const auto echo = std::make_shared<Echo>();
    // Both pointers share one object: calls go through the interface, while echo gives access to
    // the recorded fields.
    const DispatchPtr object = echo;

    EXPECT_EQ(CallMethod(object, "Add", {Variant(std::int16_t{-4167})}).AsInt32(), 1);
    EXPECT_EQ(echo->lastName, "Add");
    EXPECT_EQ(echo->lastKind, InvokeKind::Method);
    EXPECT_EQ(echo->lastArgs, std::vector<Variant>{Variant(std::int16_t{-4167})});

    EXPECT_EQ(GetProperty(object, "Cells", {Variant(2), Variant(3)}).AsInt32(), 2);
    EXPECT_EQ(echo->lastKind, InvokeKind::PropertyGet);
    EXPECT_EQ(echo->lastArgs, (std::vector<Variant>{Variant(2), Variant(3)}));

    // A property write passes the new value last.
    SetProperty(object, "Cells", {Variant(2), Variant(3)}, Variant("x"));
    EXPECT_EQ(echo->lastKind, InvokeKind::PropertyPut);
    EXPECT_EQ(echo->lastArgs, (std::vector<Variant>{Variant(2), Variant(3), Variant("x")}));

    // Without an index list the new value is the only argument the callee gets.
    SetProperty(object, "Visible", Variant(false));
    EXPECT_EQ(echo->lastName, "Visible");
    EXPECT_EQ(echo->lastKind, InvokeKind::PropertyPut);
    EXPECT_EQ(echo->lastArgs, std::vector<Variant>{Variant(false)});
}

TEST(DispatchTest, ByReferenceArgumentsShareTheCallersVariable) {
    const auto echo = std::make_shared<Echo>();
    Variant byRef("mine");
    // ByRef ties the argument to the variable itself, so the write inside Invoke lands in byRef.
    // The plain Argument further down has a value of its own to be overwritten, and own still
    // reads "mine".
    CallMethod(echo, "Swap", {Argument::ByRef(byRef)});
    EXPECT_EQ(byRef, Variant("written by the callee"));
    EXPECT_EQ(echo->byRef, std::vector<bool>{true});

    Variant own("mine");
    CallMethod(echo, "Swap", {Argument(own)});
    EXPECT_EQ(own, Variant("mine"));
    EXPECT_EQ(echo->byRef, std::vector<bool>{false});

    // The callee sees the caller's current value through the reference.
    Variant omitted = Variant::Omitted();
    CallMethod(echo, "SpecialCells", {Variant(11), Argument::ByRef(omitted)});
    EXPECT_EQ(echo->lastArgs, (std::vector<Variant>{Variant(11), Variant::Omitted()}));
    EXPECT_EQ(echo->byRef, (std::vector<bool>{false, true}));
}

TEST(DispatchTest, FailuresReachTheCaller) {
    const auto echo = std::make_shared<Echo>();
    try {
        CallMethod(echo, "Missing");
        // Reached only if the call returns; without this line a call that throws nothing would let
        // the test pass.
        ADD_FAILURE() << "no failure";
    } catch (const EOleException& e) {
        EXPECT_EQ(e.Code(), DISP_E_UNKNOWNNAME);
    }
    try {
        // No object is there to refuse the call, so the helper has to throw by itself and put the
        // member's name in the message.
        GetProperty(DispatchPtr{}, "Workbooks");
        ADD_FAILURE() << "no failure";
    } catch (const EOleException& e) {
        EXPECT_EQ(e.Code(), E_POINTER);
        EXPECT_NE(std::string(e.what()).find("Workbooks"), std::string::npos) << e.what();
    }
}

TEST(DispatchTest, ANameResolvedOnceIsCalledByItsNumberWithTheSameRules) {
    const auto echo = std::make_shared<Echo>();
    const DispatchPtr object = echo;
    const DispId cells = GetIdOfName(object, "Cells");
    EXPECT_EQ(GetIdOfName(object, "CELLS"), cells);  // names match without regard to case
    const DispId swap = GetIdOfName(object, "Swap");
    EXPECT_NE(swap, cells);

    SetProperty(object, cells, {Variant(2), Variant(3)}, Variant("x"));
    // Echo is handed a name and not a number, and in the spelling "Cells", although "CELLS" was
    // resolved after it.
    EXPECT_EQ(echo->lastName, "Cells");
    EXPECT_EQ(echo->lastKind, InvokeKind::PropertyPut);
    EXPECT_EQ(echo->lastArgs, (std::vector<Variant>{Variant(2), Variant(3), Variant("x")}));
    EXPECT_EQ(echo->byRef, (std::vector<bool>{false, false, false}));

    // By reference through a number as through a name.
    Variant mine("mine");
    // The arguments arrive as {mine, 1}, since the new value goes last, so Swap's write to args[0]
    // hits mine.
    SetProperty(object, swap, {Argument::ByRef(mine)}, Variant(1));
    EXPECT_EQ(mine, Variant("written by the callee"));

    // Resolving a name the object does not know is expected to succeed; the refusal comes from
    // Invoke once the number is used.
    const DispId missing = GetIdOfName(object, "Missing");
    // Reduces a call to its code, with S_OK when nothing is thrown, so a missing failure shows up
    // as a mismatch. Exceptions of other types pass through.
    const auto codeOf = [](const std::function<void()>& call) {
        try {
            call();
        } catch (const EOleException& e) {
            return e.Code();
        }
        return S_OK;
    };
    EXPECT_EQ(codeOf([&] { SetProperty(object, missing, {}, Variant(1)); }), DISP_E_UNKNOWNNAME);
    // This number did not come from GetIdOfName, so the expected code differs from that of a
    // resolved but unknown name.
    EXPECT_EQ(codeOf([&] { SetProperty(object, DispId{12345}, {}, Variant(1)); }),
              DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(codeOf([&] { SetProperty(DispatchPtr{}, cells, {}, Variant(1)); }), E_POINTER);
    EXPECT_EQ(codeOf([&] { GetIdOfName(DispatchPtr{}, "Cells"); }), E_POINTER);
}

// Values made for a call reach the callee as they are: a shared text keeps its buffer, and a
// caller's own variable given by value stays the caller's.
TEST(DispatchTest, SharedTextsReachTheCalleeWithoutACopy) {
    class Holder : public Dispatch {
      public:
        Variant Invoke(std::string_view, InvokeKind, std::span<Argument> args) override {
            seen.clear();
            // Keeps buffer addresses instead of texts, because an equal copy would pass a
            // comparison by content.
            for (const Argument& arg : args) seen.push_back(arg.Value().AsString().data());
            return {};
        }
        std::vector<const char*> seen;
    };
    const auto holder = std::make_shared<Holder>();
    // The texts must be longer than a Variant holds within itself, or copying the value would
    // change the address.
    const base::SharedText long1(std::string(100, 'a'));
    const base::SharedText long2(std::string(100, 'b'));
    SetProperty(holder, GetIdOfName(holder, "Cells"), {Variant(long1)}, Variant(long2));
    EXPECT_EQ(holder->seen, (std::vector<const char*>{long1.data(), long2.data()}));

    const Variant mine(long1);
    CallMethod(holder, "Keep", {mine, Variant(long2)});
    EXPECT_EQ(holder->seen, (std::vector<const char*>{long1.data(), long2.data()}));
    EXPECT_EQ(mine.AsString().data(), long1.data());
}

TEST(DispatchTest, ArgumentsBeyondWhatACallHoldsAreRefused) {
    const auto echo = std::make_shared<Echo>();
    // Eight arguments are the most a call takes. The write below fails with eight indexes because
    // its value makes nine.
    const Variant one(1);
    EXPECT_EQ(CallMethod(echo, "Many", {one, one, one, one, one, one, one, one}).AsInt32(), 8);
    try {
        CallMethod(echo, "Many", {one, one, one, one, one, one, one, one, one});
        ADD_FAILURE() << "nine arguments went through";
    } catch (const EOleException& e) {
        EXPECT_EQ(e.Code(), DISP_E_BADPARAMCOUNT);
    }
    // A property write adds its value to the arguments: one fewer may come before it.
    try {
        SetProperty(echo, "Many", {one, one, one, one, one, one, one, one}, Variant(2));
        ADD_FAILURE() << "nine arguments went through";
    } catch (const EOleException& e) {
        EXPECT_EQ(e.Code(), DISP_E_BADPARAMCOUNT);
    }
}

}  // namespace
}  // namespace automation
