// The host's own bookkeeping: handles, suites, fault injection, checkouts and bounded text.
#include <cstring>
#include <functional>
#include <string>

#include "HandleStore.h"
#include "HostFixture.h"
#include "NamedCases.h"

namespace simhost {
namespace {

using HandleTest = HostFixture;

TEST_F(HandleTest, NewMemoryIsPoisonedAndLocksNest) {
  withHandleSuite([&](const PF_HandleSuite2& suite) {
    const PF_Handle handle = suite.host_new_handle(6);
    ASSERT_NE(handle, nullptr);
    const std::optional<HandleInfo> fresh = host_.handleInfo(handle);
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->bytes, std::vector<unsigned char>(6, 0xCD));
    EXPECT_EQ(suite.host_lock_handle(handle), *handle);
    EXPECT_EQ(suite.host_lock_handle(handle), *handle);
    EXPECT_EQ(host_.handleInfo(handle)->lockDepth, 2);
    suite.host_unlock_handle(handle);
    suite.host_unlock_handle(handle);
    suite.host_dispose_handle(handle);
    EXPECT_FALSE(host_.handleInfo(handle)->live);
  });
  EXPECT_TRUE(host_.hostErrors().empty()) << host_.report();
  EXPECT_TRUE(host_.leaks().empty());
}

struct Misuse {
  const char* name;
  std::function<void(const PF_HandleSuite2&)> act;
  const char* error;
};

using pelund::test::PrintTo;

class HandleMisuseTest : public HostFixture, public ::testing::WithParamInterface<Misuse> {};

TEST_P(HandleMisuseTest, IsReportedAsAHostError) {
  withHandleSuite(GetParam().act);
  expectOneHostError(GetParam().error);
}

void* unknownMemory = nullptr;
const PF_Handle UNKNOWN = &unknownMemory;

INSTANTIATE_TEST_SUITE_P(
    Handles, HandleMisuseTest,
    ::testing::Values(
        Misuse{"DoubleDispose",
               [](const PF_HandleSuite2& s) {
                 const PF_Handle h = s.host_new_handle(4);
                 s.host_dispose_handle(h);
                 s.host_dispose_handle(h);
               },
               "second dispose"},
        Misuse{"LockDisposed",
               [](const PF_HandleSuite2& s) {
                 const PF_Handle h = s.host_new_handle(4);
                 s.host_dispose_handle(h);
                 EXPECT_EQ(s.host_lock_handle(h), nullptr);
               },
               "lock of disposed"},
        // Once a disposed handle leaves the host's memory of recent ones, its use is still refused.
        Misuse{"DoubleDisposeLongAfter",
               [](const PF_HandleSuite2& s) {
                 const PF_Handle h = s.host_new_handle(4);
                 s.host_dispose_handle(h);
                 for (std::size_t i = 0; i < HandleStore::RECENTLY_DISPOSED; ++i) {
                   s.host_dispose_handle(s.host_new_handle(1));
                 }
                 s.host_dispose_handle(h);
               },
               "unknown"},
        Misuse{"DisposeUnknown", [](const PF_HandleSuite2& s) { s.host_dispose_handle(UNKNOWN); }, "unknown"},
        Misuse{"DisposeLocked",
               [](const PF_HandleSuite2& s) {
                 const PF_Handle h = s.host_new_handle(4);
                 s.host_lock_handle(h);
                 s.host_dispose_handle(h);
                 s.host_unlock_handle(h);
                 s.host_dispose_handle(h);
               },
               "locked"},
        Misuse{"UnlockUnlocked",
               [](const PF_HandleSuite2& s) {
                 const PF_Handle h = s.host_new_handle(4);
                 s.host_unlock_handle(h);
                 s.host_dispose_handle(h);
               },
               "unlocked"},
        Misuse{"LockNull", [](const PF_HandleSuite2& s) { EXPECT_EQ(s.host_lock_handle(nullptr), nullptr); }, "null"},
        Misuse{"LockUnknown", [](const PF_HandleSuite2& s) { EXPECT_EQ(s.host_lock_handle(UNKNOWN), nullptr); },
               "unknown"}),
    [](const ::testing::TestParamInfo<Misuse>& info) { return info.param.name; });

TEST_F(HandleTest, LeakedHandlesAreListed) {
  withHandleSuite([](const PF_HandleSuite2& suite) { suite.host_new_handle(12); });
  const std::vector<std::string> leaks = host_.leaks();
  ASSERT_EQ(leaks.size(), 1u);
  EXPECT_NE(leaks[0].find("12 bytes"), std::string::npos) << leaks[0];
}

// Plays a plug-in that registers and then obtains one effect reference.
class EffectReferenceTest : public HostFixture {
 protected:
  void withEffectSuite(const std::function<void(AEGP_EffectRefH, const AEGP_EffectSuite2&)>& body) {
    host_.runInCommand([&](PF_InData& in, PF_OutData&) {
      const SPBasicSuite& basic = *in.pica_basicP;
      const void* utility = nullptr;
      const void* pfInterface = nullptr;
      const void* effects = nullptr;
      ASSERT_EQ(basic.AcquireSuite(kAEGPUtilitySuite, kAEGPUtilitySuiteVersion7, &utility), 0);
      ASSERT_EQ(basic.AcquireSuite(kAEGPPFInterfaceSuite, kAEGPPFInterfaceSuiteVersion1, &pfInterface), 0);
      ASSERT_EQ(basic.AcquireSuite(kAEGPEffectSuite, kAEGPEffectSuiteVersion2, &effects), 0);
      AEGP_PluginID id = 0;
      AEGP_EffectRefH effect = nullptr;
      EXPECT_EQ(static_cast<const AEGP_UtilitySuite7*>(utility)->AEGP_RegisterWithAEGP(nullptr, "Me", &id), 0);
      EXPECT_EQ(static_cast<const AEGP_PFInterfaceSuite1*>(pfInterface)
                    ->AEGP_GetNewEffectForEffect(id, in.effect_ref, &effect),
                0);
      body(effect, *static_cast<const AEGP_EffectSuite2*>(effects));
      basic.ReleaseSuite(kAEGPUtilitySuite, kAEGPUtilitySuiteVersion7);
      basic.ReleaseSuite(kAEGPPFInterfaceSuite, kAEGPPFInterfaceSuiteVersion1);
      basic.ReleaseSuite(kAEGPEffectSuite, kAEGPEffectSuiteVersion2);
    });
  }
};

TEST_F(EffectReferenceTest, OneNotDisposedOfIsListedAsALeak) {
  withEffectSuite([](AEGP_EffectRefH, const AEGP_EffectSuite2&) {});
  const std::vector<std::string> leaks = host_.leaks();
  ASSERT_EQ(leaks.size(), 1u);
  EXPECT_NE(leaks[0].find("effect reference"), std::string::npos) << leaks[0];
  EXPECT_TRUE(host_.hostErrors().empty()) << host_.report();
}

TEST_F(EffectReferenceTest, DisposedTwiceIsAHostError) {
  withEffectSuite([](AEGP_EffectRefH effect, const AEGP_EffectSuite2& suite) {
    EXPECT_EQ(suite.AEGP_DisposeEffect(effect), 0);
    EXPECT_EQ(suite.AEGP_DisposeEffect(effect), PF_Err_BAD_CALLBACK_PARAM);
  });
  expectOneHostError("disposed twice");
  EXPECT_TRUE(host_.leaks().empty());
}

TEST_F(EffectReferenceTest, OneNeverHandedOutIsAHostError) {
  withEffectSuite([](AEGP_EffectRefH effect, const AEGP_EffectSuite2& suite) {
    char elsewhere = 0;
    EXPECT_EQ(suite.AEGP_DisposeEffect(reinterpret_cast<AEGP_EffectRefH>(&elsewhere)), PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_EQ(suite.AEGP_DisposeEffect(effect), 0);
  });
  expectOneHostError("unknown effect reference");
}

using FaultTest = HostFixture;

TEST_F(FaultTest, NthCallOnlyCountedFromArming) {
  withHandleSuite([&](const PF_HandleSuite2& suite) {
    const PF_Handle before = suite.host_new_handle(1);
    host_.faults().nullOnCall("host_new_handle", 2);
    const PF_Handle first = suite.host_new_handle(1);
    const PF_Handle second = suite.host_new_handle(1);
    const PF_Handle third = suite.host_new_handle(1);
    EXPECT_NE(before, nullptr);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(second, nullptr);
    EXPECT_NE(third, nullptr);
    EXPECT_EQ(host_.log().entries("host_new_handle")[2].returned(), nullptr);
    for (PF_Handle h : {before, first, third}) suite.host_dispose_handle(h);
  });
  EXPECT_TRUE(host_.hostErrors().empty()) << host_.report();
}

struct SuiteFault {
  const char* name;
  std::function<void(Faults&)> arm;
  SPErr first;
  SPErr second;
};

class SuiteFaultTest : public HostFixture, public ::testing::WithParamInterface<SuiteFault> {};

TEST_P(SuiteFaultTest, AcquiresFailAsArmed) {
  const SuiteFault& c = GetParam();
  c.arm(host_.faults());
  host_.runInCommand([&](PF_InData& in, PF_OutData&) {
    for (const SPErr expected : {c.first, c.second}) {
      const void* suite = &c;
      const SPErr err = in.pica_basicP->AcquireSuite(kPFHandleSuite, kPFHandleSuiteVersion2, &suite);
      EXPECT_EQ(err, expected);
      if (err == 0) in.pica_basicP->ReleaseSuite(kPFHandleSuite, kPFHandleSuiteVersion2);
    }
  });
  EXPECT_TRUE(host_.hostErrors().empty()) << host_.report();
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, SuiteFaultTest,
    ::testing::Values(SuiteFault{"FailsOnce", [](Faults& f) { f.failOnCall("AcquireSuite:PF Handle Suite", 1, 77); },
                                 77, 0},
                      SuiteFault{"NullOnce", [](Faults& f) { f.nullOnCall("AcquireSuite:PF Handle Suite", 1); }, 0, 0},
                      SuiteFault{"Unavailable", [](Faults& f) { f.makeSuiteUnavailable("PF Handle Suite"); },
                                 PF_Err_BAD_CALLBACK_PARAM, PF_Err_BAD_CALLBACK_PARAM}),
    [](const ::testing::TestParamInfo<SuiteFault>& info) { return info.param.name; });

using SuiteTest = HostFixture;

TEST_F(SuiteTest, AcquiresAndReleasesAreCountedPerSuite) {
  host_.runInCommand([](PF_InData& in, PF_OutData&) {
    const void* suite = nullptr;
    for (int i = 0; i < 2; ++i) in.pica_basicP->AcquireSuite(kAEGPUtilitySuite, kAEGPUtilitySuiteVersion7, &suite);
    for (int i = 0; i < 2; ++i) in.pica_basicP->ReleaseSuite(kAEGPUtilitySuite, kAEGPUtilitySuiteVersion7);
  });
  EXPECT_EQ(host_.suiteCount("AEGP Utility Suite", 7).acquired, 2);
  EXPECT_EQ(host_.suiteCount("AEGP Utility Suite", 7).released, 2);
  EXPECT_EQ(host_.suiteCount("PF Handle Suite", 2).acquired, 0);
  EXPECT_TRUE(host_.hostErrors().empty()) << host_.report();
}

struct SuiteMisuse {
  const char* name;
  std::function<void(const SPBasicSuite&)> act;
  const char* error;
};

class SuiteMisuseTest : public HostFixture, public ::testing::WithParamInterface<SuiteMisuse> {};

TEST_P(SuiteMisuseTest, IsReportedAsAHostError) {
  host_.runInCommand([&](PF_InData& in, PF_OutData&) { GetParam().act(*in.pica_basicP); });
  expectOneHostError(GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(Suites, SuiteMisuseTest,
                         ::testing::Values(SuiteMisuse{"ReleaseWithoutAcquire",
                                                       [](const SPBasicSuite& b) { b.ReleaseSuite(kPFHandleSuite, 2); },
                                                       "not acquired"},
                                           SuiteMisuse{"StillAcquiredAtTheEnd",
                                                       [](const SPBasicSuite& b) {
                                                         const void* suite = nullptr;
                                                         b.AcquireSuite(kPFHandleSuite, 2, &suite);
                                                       },
                                                       "more time"},
                                           SuiteMisuse{"WrongVersion",
                                                       [](const SPBasicSuite& b) {
                                                         const void* suite = nullptr;
                                                         EXPECT_NE(b.AcquireSuite(kPFHandleSuite, 1, &suite), 0);
                                                       },
                                                       "no suite"},
                                           SuiteMisuse{"UnknownName",
                                                       [](const SPBasicSuite& b) {
                                                         const void* suite = nullptr;
                                                         EXPECT_NE(b.AcquireSuite("PF Handle Suit", 2, &suite), 0);
                                                       },
                                                       "no suite"}),
                         [](const ::testing::TestParamInfo<SuiteMisuse>& info) { return info.param.name; });

class CheckoutTest : public HostFixture {
 protected:
  void SetUp() override {
    host_.runInCommand([](PF_InData& in, PF_OutData&) {
      PF_ParamDef def{};
      def.param_type = PF_Param_CHECKBOX;
      def.uu.id = 1;
      def.u.bd.dephault = def.u.bd.value = 1;
      def.u.bd.u.nameptr = "Box";
      ASSERT_EQ(in.inter.add_param(in.effect_ref, -1, &def), PF_Err_NONE);
    });
  }
};

TEST_F(CheckoutTest, ValuesComeFromDefaultsOrTheGivenFunctionOfTime) {
  host_.runInCommand([&](PF_InData& in, PF_OutData&) {
    PF_ParamDef def{};
    ASSERT_EQ(in.inter.checkout_param(in.effect_ref, 1, 0, 1, 24, &def), PF_Err_NONE);
    EXPECT_EQ(def.u.bd.value, 1);
    EXPECT_STREQ(def.u.bd.u.nameptr, "Box");
    in.inter.checkin_param(in.effect_ref, &def);

    host_.setParamValue(1, [](A_long time) { return time > 10 ? 0 : 1; });
    for (const auto& [time, expected] : {std::pair{10, 1}, std::pair{11, 0}}) {
      SCOPED_TRACE(time);
      ASSERT_EQ(in.inter.checkout_param(in.effect_ref, 1, time, 1, 24, &def), PF_Err_NONE);
      EXPECT_EQ(def.u.bd.value, expected);
      in.inter.checkin_param(in.effect_ref, &def);
    }

    PF_ParamDef layer{};
    layer.u.ld.data = &layer;
    ASSERT_EQ(in.inter.checkout_param(in.effect_ref, 0, 0, 1, 24, &layer), PF_Err_NONE);
    EXPECT_EQ(layer.u.ld.data, nullptr);
    in.inter.checkin_param(in.effect_ref, &layer);
  });
  EXPECT_TRUE(host_.hostErrors().empty()) << host_.report();
}

struct CheckoutMisuse {
  const char* name;
  std::function<void(PF_InData&)> act;
  const char* error;
};

class CheckoutMisuseTest : public CheckoutTest, public ::testing::WithParamInterface<CheckoutMisuse> {};

TEST_P(CheckoutMisuseTest, IsReportedAsAHostError) {
  host_.runInCommand([&](PF_InData& in, PF_OutData&) { GetParam().act(in); });
  expectOneHostError(GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Checkouts, CheckoutMisuseTest,
    ::testing::Values(CheckoutMisuse{"CheckedInTwice",
                                     [](PF_InData& in) {
                                       PF_ParamDef def{};
                                       in.inter.checkout_param(in.effect_ref, 1, 0, 1, 24, &def);
                                       EXPECT_EQ(in.inter.checkin_param(in.effect_ref, &def), PF_Err_NONE);
                                       EXPECT_NE(in.inter.checkin_param(in.effect_ref, &def), PF_Err_NONE);
                                     },
                                     "twice"},
                      CheckoutMisuse{"NeverCheckedOut",
                                     [](PF_InData& in) {
                                       PF_ParamDef def{};
                                       EXPECT_NE(in.inter.checkin_param(in.effect_ref, &def), PF_Err_NONE);
                                     },
                                     "never checked out"},
                      CheckoutMisuse{"LeftCheckedOut",
                                     [](PF_InData& in) {
                                       PF_ParamDef def{};
                                       in.inter.checkout_param(in.effect_ref, 1, 0, 1, 24, &def);
                                     },
                                     "never checked in"},
                      CheckoutMisuse{"IndexOutsideTheList",
                                     [](PF_InData& in) {
                                       PF_ParamDef def{};
                                       EXPECT_EQ(in.inter.checkout_param(in.effect_ref, 2, 0, 1, 24, &def),
                                                 PF_Err_INVALID_INDEX);
                                     },
                                     "outside"}),
    [](const ::testing::TestParamInfo<CheckoutMisuse>& info) { return info.param.name; });

using TextTest = HostFixture;

TEST_F(TextTest, CopiesAreBoundedByTheDestinationField) {
  const std::string longText(300, 'x');
  host_.runInCommand([&](PF_InData& in, PF_OutData& out) {
    in.utils->ansi.sprintf(out.return_msg, "%s!", "fits");
    EXPECT_STREQ(out.return_msg, "fits!");
    EXPECT_TRUE(host_.hostErrors().empty());

    in.utils->ansi.sprintf(out.return_msg, "%s", longText.c_str());
    EXPECT_EQ(std::string(out.return_msg), longText.substr(0, 255));
    expectOneHostError("truncated");

    PF_ParamDef def{};
    def.flags = 0x5A5A;
    in.utils->ansi.strcpy(def.name, longText.c_str());
    EXPECT_EQ(std::string(def.name), longText.substr(0, 31));
    EXPECT_EQ(def.flags, 0x5A5A);
    expectOneHostError("32 bytes");

    in.utils->ansi.strcpy(def.name, std::string(31, 'n').c_str());
    EXPECT_EQ(std::string(def.name), std::string(31, 'n'));
  });
  EXPECT_TRUE(host_.hostErrors().empty()) << host_.report();
}

}  // namespace
}  // namespace simhost
