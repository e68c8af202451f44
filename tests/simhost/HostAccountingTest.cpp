// The host's own bookkeeping: handles, suites, fault injection, checkouts and bounded text.
#include <cstring>
#include <functional>
#include <string>

#include "HostFixture.h"

namespace simhost {
namespace {

using HandleTest = HostFixture;

TEST_F(HandleTest, NewMemoryIsPoisonedAndLocksNest) {
  WithHandleSuite([&](const PF_HandleSuite2& suite) {
    const PF_Handle handle = suite.host_new_handle(6);
    ASSERT_NE(handle, nullptr);
    const std::optional<HandleInfo> fresh = host.handleInfo(handle);
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->bytes, std::vector<unsigned char>(6, 0xCD));
    EXPECT_EQ(suite.host_lock_handle(handle), *handle);
    EXPECT_EQ(suite.host_lock_handle(handle), *handle);
    EXPECT_EQ(host.handleInfo(handle)->lockDepth, 2);
    suite.host_unlock_handle(handle);
    suite.host_unlock_handle(handle);
    suite.host_dispose_handle(handle);
    EXPECT_FALSE(host.handleInfo(handle)->live);
  });
  EXPECT_TRUE(host.hostErrors().empty()) << host.report();
  EXPECT_TRUE(host.leaks().empty());
}

struct Misuse {
  const char* name;
  std::function<void(const PF_HandleSuite2&)> act;
  const char* error;
};

void PrintTo(const Misuse& misuse, std::ostream* out) { *out << misuse.name; }

class HandleMisuseTest : public HostFixture, public ::testing::WithParamInterface<Misuse> {};

TEST_P(HandleMisuseTest, IsReportedAsAHostError) {
  WithHandleSuite(GetParam().act);
  ExpectOneHostError(GetParam().error);
}

void* unknownMemory = nullptr;
const PF_Handle kUnknown = &unknownMemory;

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
        Misuse{"DisposeUnknown", [](const PF_HandleSuite2& s) { s.host_dispose_handle(kUnknown); }, "unknown"},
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
        Misuse{"LockUnknown", [](const PF_HandleSuite2& s) { EXPECT_EQ(s.host_lock_handle(kUnknown), nullptr); },
               "unknown"}),
    [](const ::testing::TestParamInfo<Misuse>& info) { return info.param.name; });

TEST_F(HandleTest, LeakedHandlesAreListed) {
  WithHandleSuite([](const PF_HandleSuite2& suite) { suite.host_new_handle(12); });
  const std::vector<std::string> leaks = host.leaks();
  ASSERT_EQ(leaks.size(), 1u);
  EXPECT_NE(leaks[0].find("12 bytes"), std::string::npos) << leaks[0];
}

using FaultTest = HostFixture;

TEST_F(FaultTest, NthCallOnlyCountedFromArming) {
  WithHandleSuite([&](const PF_HandleSuite2& suite) {
    const PF_Handle before = suite.host_new_handle(1);
    host.faults().nullOnCall("host_new_handle", 2);
    const PF_Handle first = suite.host_new_handle(1);
    const PF_Handle second = suite.host_new_handle(1);
    const PF_Handle third = suite.host_new_handle(1);
    EXPECT_NE(before, nullptr);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(second, nullptr);
    EXPECT_NE(third, nullptr);
    EXPECT_EQ(host.log().entries("host_new_handle")[2].returned(), nullptr);
    for (PF_Handle h : {before, first, third}) suite.host_dispose_handle(h);
  });
  EXPECT_TRUE(host.hostErrors().empty()) << host.report();
}

TEST_F(FaultTest, SuiteFaultsByKind) {
  struct Case {
    const char* name;
    std::function<void(Faults&)> arm;
    SPErr expectedFirst;
    bool suiteOnFirst;
    SPErr expectedSecond;
  };
  const Case cases[] = {
      {"fails once", [](Faults& f) { f.failOnCall("AcquireSuite:PF Handle Suite", 1, 77); }, 77, false, 0},
      {"null once", [](Faults& f) { f.nullOnCall("AcquireSuite:PF Handle Suite", 1); }, 0, false, 0},
      {"unavailable", [](Faults& f) { f.makeSuiteUnavailable("PF Handle Suite"); }, PF_Err_BAD_CALLBACK_PARAM, false,
       PF_Err_BAD_CALLBACK_PARAM},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host.faults().clear();
    c.arm(host.faults());
    host.runInCommand([&](PF_InData& in, PF_OutData&) {
      for (const SPErr expected : {c.expectedFirst, c.expectedSecond}) {
        const void* suite = &c;
        const SPErr err = in.pica_basicP->AcquireSuite(kPFHandleSuite, kPFHandleSuiteVersion2, &suite);
        EXPECT_EQ(err, expected);
        if (err == 0) in.pica_basicP->ReleaseSuite(kPFHandleSuite, kPFHandleSuiteVersion2);
      }
    });
  }
  EXPECT_TRUE(host.hostErrors().empty()) << host.report();
}

using SuiteTest = HostFixture;

TEST_F(SuiteTest, AcquiresAndReleasesAreCountedPerSuite) {
  host.runInCommand([](PF_InData& in, PF_OutData&) {
    const void* suite = nullptr;
    for (int i = 0; i < 2; ++i) in.pica_basicP->AcquireSuite(kAEGPUtilitySuite, kAEGPUtilitySuiteVersion7, &suite);
    for (int i = 0; i < 2; ++i) in.pica_basicP->ReleaseSuite(kAEGPUtilitySuite, kAEGPUtilitySuiteVersion7);
  });
  EXPECT_EQ(host.suiteCount("AEGP Utility Suite", 7).acquired, 2);
  EXPECT_EQ(host.suiteCount("AEGP Utility Suite", 7).released, 2);
  EXPECT_EQ(host.suiteCount("PF Handle Suite", 2).acquired, 0);
  EXPECT_TRUE(host.hostErrors().empty()) << host.report();
}

TEST_F(SuiteTest, MisusesAreHostErrors) {
  struct Case {
    const char* name;
    std::function<void(const SPBasicSuite&)> act;
    const char* error;
  };
  const Case cases[] = {
      {"release without acquire", [](const SPBasicSuite& b) { b.ReleaseSuite(kPFHandleSuite, 2); }, "not acquired"},
      {"still acquired at the end",
       [](const SPBasicSuite& b) {
         const void* suite = nullptr;
         b.AcquireSuite(kPFHandleSuite, 2, &suite);
       },
       "more time"},
      {"wrong version",
       [](const SPBasicSuite& b) {
         const void* suite = nullptr;
         EXPECT_NE(b.AcquireSuite(kPFHandleSuite, 1, &suite), 0);
       },
       "no suite"},
      {"unknown name",
       [](const SPBasicSuite& b) {
         const void* suite = nullptr;
         EXPECT_NE(b.AcquireSuite("PF Handle Suit", 2, &suite), 0);
       },
       "no suite"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host.runInCommand([&](PF_InData& in, PF_OutData&) { c.act(*in.pica_basicP); });
    ExpectOneHostError(c.error);
  }
}

class CheckoutTest : public HostFixture {
 protected:
  void SetUp() override {
    host.runInCommand([](PF_InData& in, PF_OutData&) {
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
  host.runInCommand([&](PF_InData& in, PF_OutData&) {
    PF_ParamDef def{};
    ASSERT_EQ(in.inter.checkout_param(in.effect_ref, 1, 0, 1, 24, &def), PF_Err_NONE);
    EXPECT_EQ(def.u.bd.value, 1);
    EXPECT_STREQ(def.u.bd.u.nameptr, "Box");
    in.inter.checkin_param(in.effect_ref, &def);

    host.setParamValue(1, [](A_long time) { return time > 10 ? 0 : 1; });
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
  EXPECT_TRUE(host.hostErrors().empty()) << host.report();
}

TEST_F(CheckoutTest, UnbalancedCheckInsAreHostErrors) {
  struct Case {
    const char* name;
    std::function<void(PF_InData&)> act;
    const char* error;
  };
  const Case cases[] = {
      {"checked in twice",
       [](PF_InData& in) {
         PF_ParamDef def{};
         in.inter.checkout_param(in.effect_ref, 1, 0, 1, 24, &def);
         EXPECT_EQ(in.inter.checkin_param(in.effect_ref, &def), PF_Err_NONE);
         EXPECT_NE(in.inter.checkin_param(in.effect_ref, &def), PF_Err_NONE);
       },
       "twice"},
      {"never checked out",
       [](PF_InData& in) {
         PF_ParamDef def{};
         EXPECT_NE(in.inter.checkin_param(in.effect_ref, &def), PF_Err_NONE);
       },
       "never checked out"},
      {"left checked out",
       [](PF_InData& in) {
         PF_ParamDef def{};
         in.inter.checkout_param(in.effect_ref, 1, 0, 1, 24, &def);
       },
       "never checked in"},
      {"index outside the list",
       [](PF_InData& in) {
         PF_ParamDef def{};
         EXPECT_EQ(in.inter.checkout_param(in.effect_ref, 2, 0, 1, 24, &def), PF_Err_INVALID_INDEX);
       },
       "outside"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host.runInCommand([&](PF_InData& in, PF_OutData&) { c.act(in); });
    ExpectOneHostError(c.error);
  }
}

using TextTest = HostFixture;

TEST_F(TextTest, CopiesAreBoundedByTheDestinationField) {
  const std::string longText(300, 'x');
  host.runInCommand([&](PF_InData& in, PF_OutData& out) {
    in.utils->ansi.sprintf(out.return_msg, "%s!", "fits");
    EXPECT_STREQ(out.return_msg, "fits!");
    EXPECT_TRUE(host.hostErrors().empty());

    in.utils->ansi.sprintf(out.return_msg, "%s", longText.c_str());
    EXPECT_EQ(std::string(out.return_msg), longText.substr(0, 255));
    ExpectOneHostError("truncated");

    PF_ParamDef def{};
    def.flags = 0x5A5A;
    in.utils->ansi.strcpy(def.name, longText.c_str());
    EXPECT_EQ(std::string(def.name), longText.substr(0, 31));
    EXPECT_EQ(def.flags, 0x5A5A);
    ExpectOneHostError("32 bytes");

    in.utils->ansi.strcpy(def.name, std::string(31, 'n').c_str());
    EXPECT_EQ(std::string(def.name), std::string(31, 'n'));
  });
  EXPECT_TRUE(host.hostErrors().empty()) << host.report();
}

}  // namespace
}  // namespace simhost
