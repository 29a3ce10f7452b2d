#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "model/dbg_exception.h"
#include "model/os_defs.h"
#include "model/storage_mgr.h"

namespace {

TEST(StorageMgr, OneBlockAtATime) {
    StorageMgr mgr;
    EXPECT_TRUE(mgr.amIOwner(0));
    EXPECT_FALSE(mgr.amIOwner(1));
    unsigned long k1 = mgr.Register(std::malloc(64));
    EXPECT_EQ(k1, 1u);
    EXPECT_TRUE(mgr.amIOwner(k1));
    unsigned long k2 = mgr.Register(std::malloc(64));  // frees the first block (leak check)
    EXPECT_EQ(k2, 2u);
    EXPECT_FALSE(mgr.amIOwner(k1));
    EXPECT_TRUE(mgr.amIOwner(k2));
    static int freed = 0;
    mgr.Register(new char[8], [](void* p) { ++freed, delete[] static_cast<char*>(p); });
    mgr.Register(nullptr);
    EXPECT_EQ(freed, 1);
}  // the destructor frees nothing more: the last block was null

TEST(StorageMgr, RegisteringTheSameBlockAgainKeepsIt) {
    // A buffer that registers its block anew keeps it: it is not freed under it, and the
    // manager frees it once, when it goes.
    static int freed = 0;
    freed = 0;
    {
        StorageMgr mgr;
        char* block = new char[16]();
        auto del = [](void* p) { ++freed, delete[] static_cast<char*>(p); };
        unsigned long k1 = mgr.Register(block, del);
        unsigned long k2 = mgr.Register(block, del);
        EXPECT_EQ(k2, k1 + 1);
        EXPECT_FALSE(mgr.amIOwner(k1));
        EXPECT_TRUE(mgr.amIOwner(k2));
        EXPECT_EQ(freed, 0);
        block[0] = 'x';  // still the caller's live block
        EXPECT_EQ(mgr.block(), block);
    }
    EXPECT_EQ(freed, 1);
}

TEST(OSDefs, ReadSetAndRemoveVariables) {
    const char* name = "VANT_DBGMODEL_TEST_VAR";
    unsetenv(name);
    EXPECT_EQ(OSDefs::getVarValue(name), "");
    EXPECT_FALSE(OSDefs::varDefined(name));
    try {
        OSDefs::getEnv(name);
        FAIL() << "no exception";
    } catch (NoSuchItemEcp& e) {
        EXPECT_STREQ(e.errorMessage(), "The variable named VANT_DBGMODEL_TEST_VAR doesn't exist.");
    }
    OSDefs::setVar(name, "3001");
    EXPECT_STREQ(OSDefs::getEnv(name), "3001");
    EXPECT_TRUE(OSDefs::varDefined(name));
    auto vars = OSDefs::getVars();
    EXPECT_NE(std::find(vars.begin(), vars.end(), name), vars.end());
    OSDefs::setVar(name, "");  // set to nothing is still set
    EXPECT_TRUE(OSDefs::varDefined(name));
    OSDefs::removeVar(name);
    EXPECT_FALSE(OSDefs::varDefined(name));
    EXPECT_THROW(OSDefs::removeVar(name), NoSuchItemEcp);
    EXPECT_THROW(OSDefs::setVar("A=B", "x"), InternalErrorException);
}

TEST(OSDefs, RemoveComparesTheWholeName) {
    OSDefs::setVar("VANT_AB", "1");
    OSDefs::setVar("VANT_ABC", "2");
    OSDefs::removeVar("VANT_AB");
    EXPECT_FALSE(OSDefs::varDefined("VANT_AB"));
    EXPECT_EQ(OSDefs::getVarValue("VANT_ABC"), "2");
    OSDefs::removeVar("VANT_ABC");
}

}  // namespace
