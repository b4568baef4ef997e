// The complex transform behind fft_f, arranged for speed: per-size twiddle
// plans built once, radix-4 passes on split real/imaginary arrays in vector
// registers, the last two passes fused with the write-back.  Pure; no
// allocation per call (the plans are built at the first call).
#pragma once

namespace af {

constexpr int AF_FFT_MAX_LOG2 = 12;  // largest size: 4096 complex values

// In place on 2^log2n complex values (re, im pairs), 0 <= log2n <=
// AF_FFT_MAX_LOG2: the decimation-in-frequency transform with twiddles
// exp(-2 pi i m / n), output in bit-reversed order.
void Af_FftPasses(double* data, int log2n);

}  // namespace af
