// The display manager in process, on a real X server: the fixture plays the
// controller, the serial link and the timer service over the real event bus
// (windows in process-directory slots 1, 3 and 5; radio frames through the
// receive ring) in a working directory of its own.  Tests derive from it.
#pragma once
#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>

#include "TestUtil.h"
#include "common/Assertion.h"
#include "common/ClientEvent.h"
#include "common/Event_Com.h"
#include "common/SettingsDefaults.h"
#include "common/SharedMemio.h"
#include "common/System_File.h"
#include "ctrlmain/CtrlMain_Globals.h"
#include "ctrlmain/display/IndRuntime.h"

class IndHarnessBase : public ::testing::Test {
 protected:
  // tag names the temporary folder; key_base keeps the shm keys of
  // different test programs apart (the low bits come from the pid).
  IndHarnessBase(const char* tag, uint32_t key_base) : tag_(tag), key_base_(key_base) {}

  void SetUp() override {
    // As in CtrlMain: X errors (a window already gone at shutdown) are logged,
    // not fatal.
    XError_Handler_Vect();
    XInitThreads();
    // The display manager's counters live as long as the process: each test
    // counts from zero (a test that waits for "drawn at least once" must not
    // see the draws of the test before it).
    for (int a = 0; a < AREA_COUNT; ++a) {
      g_ind.draws[a] = 0;
      g_ind.dropped[a] = 0;
      g_ind.exposes[a] = 0;
      g_ind.resume_cnt[a] = 0;
    }
    dpy_ = XOpenDisplay(nullptr);
    if (!dpy_) GTEST_SKIP() << "no X display";
    wd_ = std::make_unique<testutil::TempDir>(tag_);
    dir_ = wd_->path();
    // Working directory: System_File (own shm key), defaults, Platform.conf.
    system_tbl sys{};
    memcpy(sys.cTident, "SYSTEM", 6);
    sys.key = key_t(key_base_ | (uint32_t(getpid()) & 0xFFFFF));
    snprintf(sys.cCurrent, sizeof sys.cCurrent, "%s", dir_.c_str());
    uint8_t img[SYSTEM_FILE_SIZE];
    File_header_Create(img);
    memcpy(img + HEADER_SIZE, &sys, sizeof sys);
    ASSERT_EQ(System_File_Write(dir_.c_str(), img), 0);
    system_set_tbl def{};
    SettingsDefaults_Fill(&def);
    uint8_t img2[SYSTEM_SET_FILE_SIZE];
    File_header_Create(img2);
    memcpy(img2 + HEADER_SIZE, &def, sizeof def);
    ASSERT_EQ(System_Set_File_Write(dir_.c_str(), img2), 0);
    mkdir((dir_ + "/LogBook").c_str(), 0755);
    mkdir((dir_ + "/LogBookINI").c_str(), 0755);
    testutil::WriteFile(dir_ + "/version", "X987 test\n");
    // The tests' coordinates take the unit's own origin, 10 lines down.
    testutil::WriteFile(dir_ + "/Platform.conf", "version.file = version\ndisplay.origin_y = 10\n");
    chdir_ = std::make_unique<testutil::ChDir>(dir_);

    ASSERT_EQ(RingBuff_malloc(&pstRecvRing), 0);
    ASSERT_EQ(RingBuff_malloc(&pstSendRing), 0);
    ASSERT_EQ(WinTbl_Attach(sys.key, &shm_req_, &shm_), 0);
    ctrl_ = ApiClient_Window_Create(dpy_);
    sio_ = ApiClient_Window_Create(dpy_);
    timer_ = ApiClient_Window_Create(dpy_);
    WinTbl_Register(shm_, WIN_SLOT_CTRL, ctrl_);
    WinTbl_Register(shm_, WIN_SLOT_SIO, sio_);
    WinTbl_Register(shm_, WIN_SLOT_TIMER, timer_);
    XSync(dpy_, False);
  }

  // Derived fixtures stop IndMain first, then call this.
  void TearDown() override {
    if (shm_) {
      SharedMemIo(SHM_OP_REMOVE, &shm_req_);
      SharedMemIo(SHM_OP_DETACH, &shm_req_);
    }
    if (pstRecvRing) { RingBuff_free(pstRecvRing); pstRecvRing = nullptr; }
    if (pstSendRing) { RingBuff_free(pstSendRing); pstSendRing = nullptr; }
    chdir_.reset();
    if (dpy_) XCloseDisplay(dpy_);
  }

  Window ind() { return Window(g_ind.ind_win.load()); }

  void Send(Window w, uint8_t eid, uint8_t did, uint8_t sid, const uint8_t* dat = nullptr, uint8_t seq = 0) {
    uint8_t zero[16] = {};
    ASSERT_EQ(ApiClient_Event_Send(dpy_, w, eid, &seq, did, sid, dat ? dat : zero), 0);
  }

  // A radio frame, checksum included, as the serial link hands it on.
  void SendFrame(const std::vector<uint8_t>& f) {
    uint8_t payload[16] = {};
    ASSERT_EQ(Set_Recv_Data_To_Event(int(f.size()), f.data(), payload, pstRecvRing), 0);
    Send(ind(), EV_RECV_IND, TID_IND, TID_SIO, payload);
  }

  const char* tag_;
  uint32_t key_base_;
  Display* dpy_ = nullptr;
  std::unique_ptr<testutil::TempDir> wd_;
  std::unique_ptr<testutil::ChDir> chdir_;
  std::string dir_;
  shmtbl shm_req_{};
  sharedmemorywintbl* shm_ = nullptr;
  Window ctrl_ = 0, sio_ = 0, timer_ = 0;
  pthread_t th_{};
  bool running_ = false;
};
