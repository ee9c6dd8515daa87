/*
 * Converts amplitude decibels to a linear gain factor so that builds with different C libraries
 * produce the same bits. A 401-entry table covers the 0.1 dB grid from -20 to +20 dB.
 * decibelsToGain rounds its argument to the nearest grid step and accepts that step only if
 * rebuilding the level as k * 0.1 gives back exactly the argument; in that case it reads the
 * table. Every other input goes to std::pow, whether it is off the grid, out of range or NaN. The
 * table is constant and the function keeps no state, so calls need no particular order.
 */
#include "spl/util.h"

namespace spl {

namespace {

// 10^(0.05 * d) for d = k * 0.1 dB, k = -200 .. 200, each the double nearest to
// the exact power (for the exponent 0.05 * d as a double computes it). glibc's
// std::pow gives exactly these; the table makes every other C library agree.
constexpr int kGridSteps = 200;
// Entry i holds the factor for step k = i - kGridSteps. Index 0 is therefore -20 dB, index 200 is
// 0 dB and index 400 is +20 dB; the size 2 * kGridSteps + 1 = 401 counts both ends and zero. Hex
// float literals fix each bit pattern exactly, so nothing depends on how the compiler rounds a
// decimal literal.
constexpr double kGridGains[2 * kGridSteps + 1] = {
    0x1.999999999999ap-4, 0x1.9e57cb355ce4cp-4, 0x1.a3240c19b7045p-4, 0x1.a7fe85f42849dp-4,
    0x1.ace762edbd0fep-4, 0x1.b1decdac7bf4bp-4, 0x1.b6e4f154d8558p-4, 0x1.bbf9f98b29125p-4,
    0x1.c11e127523a7fp-4, 0x1.c65168bb5bb0cp-4, 0x1.cb94298ac6d23p-4, 0x1.d0e68296452bep-4,
    0x1.d648a2182e50ap-4, 0x1.dbbab6d3e2d6ap-4, 0x1.e13cf01762910p-4, 0x1.e6cf7dbce77c0p-4,
    0x1.ec72902c8569ep-4, 0x1.f226585dce83ap-4, 0x1.f7eb07d97ca3fp-4, 0x1.fdc0d0bb1fa29p-4,
    0x1.01d3f2d9684d0p-3, 0x1.04d03d03751acp-3, 0x1.07d560cae30e4p-3, 0x1.0ae3786bbfc14p-3,
    0x1.0dfa9e6fdd77fp-3, 0x1.111aedafb9a9dp-3, 0x1.1444815366340p-3, 0x1.177774d375411p-3,
    0x1.1ab3e3f9e7ea7p-3, 0x1.1df9eae31f9d8p-3, 0x1.2149a5fed24d8p-3, 0x1.24a332110177ap-3,
    0x1.2806ac32f404ap-3, 0x1.2b7431d4330e1p-3, 0x1.2eebe0bb8991ap-3, 0x1.326dd708071afp-3,
    0x1.35fa3332056a6p-3, 0x1.3991140c31257p-3, 0x1.3d3298c495961p-3, 0x1.40dee0e5ab853p-3,
    0x1.44960c576b375p-3, 0x1.48583b606194cp-3, 0x1.4c258ea6c8893p-3, 0x1.4ffe2731a2a07p-3,
    0x1.53e22669d9ed8p-3, 0x1.57d1ae1b6242bp-3, 0x1.5bcce0765ec71p-3, 0x1.5fd3e0104af21p-3,
    0x1.63e6cfe526f73p-3, 0x1.6805d358a7ac1p-3, 0x1.6c310e3769f3fp-3, 0x1.7068a4b829b98p-3,
    0x1.74acbb7cfc849p-3, 0x1.78fd77948fb18p-3, 0x1.7d5afe7b6a5a2p-3, 0x1.81c5761d32f7ep-3,
    0x1.863d04d5f8cbdp-3, 0x1.8ac1d17381164p-3, 0x1.8f540336982b4p-3, 0x1.93f3c1d4666d6p-3,
    0x1.98a13577c93bep-3, 0x1.9d5c86c2afdf0p-3, 0x1.a225decf7c7ebp-3, 0x1.a6fd6732692fdp-3,
    0x1.abe349faf1236p-3, 0x1.b0d7b1b53e057p-3, 0x1.b5dac96b9994fp-3, 0x1.baecbca7e385ep-3,
    0x1.c00db7750bb5ap-3, 0x1.c53de66090c22p-3, 0x1.ca7d767c030d5p-3, 0x1.cfcc955e8c3cep-3,
    0x1.d52b71267b432p-3, 0x1.da9a387ad4fcfp-3, 0x1.e0191a8ce972ep-3, 0x1.e5a84719edcd2p-3,
    0x1.eb47ee6c9b04bp-3, 0x1.f0f8415ed1646p-3, 0x1.f6b9715b40e2cp-3, 0x1.fc8bb05f16678p-3,
    0x1.0137987dd704bp-2, 0x1.0432132c25294p-2, 0x1.07356219e84dbp-2, 0x1.0a419f734545bp-2,
    0x1.0d56e5b1f6669p-2, 0x1.10754f9e31837p-2, 0x1.139cf84f90937p-2, 0x1.16cdfb2dfd093p-2,
    0x1.1a0873f29de44p-2, 0x1.1d4c7ea8c8841p-2, 0x1.209a37aef4450p-2, 0x1.23f1bbb7b0ef1p-2,
    0x1.275327ca9fffdp-2, 0x1.2abe994570d6dp-2, 0x1.2e342ddcdfcd8p-2, 0x1.31b4039db843fp-2,
    0x1.353e38edd9a93p-2, 0x1.38d2ec8d3f8b2p-2, 0x1.3c723d970cb3bp-2, 0x1.401c4b82995eep-2,
    0x1.43d136248490fp-2, 0x1.47911dafc8970p-2, 0x1.4b5c22b6d2bc7p-2, 0x1.4f32662c9e3bap-2,
    0x1.53140965d276ep-2, 0x1.57012e19e480cp-2, 0x1.5af9f6643bffbp-2, 0x1.5efe84c55b74dp-2,
    0x1.630efc240bf22p-2, 0x1.672b7fce8c482p-2, 0x1.6b54337bc3b65p-2, 0x1.6f893b4c7829bp-2,
    0x1.73cabbcc88123p-2, 0x1.7818d9f427da2p-2, 0x1.7c73bb29230b9p-2, 0x1.80db8540212cep-2,
    0x1.85505e7dee614p-2, 0x1.89d26d98c7d65p-2, 0x1.8e61d9b9ac0b9p-2, 0x1.92feca7daeff7p-2,
    0x1.97a967f7524b2p-2, 0x1.9c61daafe13c3p-2, 0x1.a1284ba8d0f4cp-2, 0x1.a5fce45d24a09p-2,
    0x1.aadfcec2d5c8bp-2, 0x1.afd1354c40d50p-2, 0x1.b4d142e995c48p-2, 0x1.b9e0230a4d2bfp-2,
    0x1.befe019ea1855p-2, 0x1.c42b0b190cde5p-2, 0x1.c9676c6fcaf20p-2, 0x1.ceb3531e5fbafp-2,
    0x1.d40eed27228b6p-2, 0x1.d97a6914cdb88p-2, 0x1.def5f5fc12e5fp-2, 0x1.e481c37d34012p-2,
    0x1.ea1e01c5a0f6fp-2, 0x1.efcae1919a361p-2, 0x1.f588942dd807ep-2, 0x1.fb574b7936d19p-2,
    0x1.009b9cf334252p-1, 0x1.0394493ed4dacp-1, 0x1.0695c46f3f987p-1, 0x1.09a028a0ba118p-1,
    0x1.0cb3903cf06e8p-1, 0x1.0fd015fbdabe0p-1, 0x1.12f5d4e4a50d4p-1, 0x1.1624e84e9a318p-1,
    0x1.195d6be21148dp-1, 0x1.1c9f7b995dfabp-1, 0x1.1feb33c1c381ep-1, 0x1.2340b0fc6a855p-1,
    0x1.26a0103f59cb2p-1, 0x1.2a096ed671cbep-1, 0x1.2d7cea646b2fep-1, 0x1.30faa0e3d83f5p-1,
    0x1.3482b0a8294cbp-1, 0x1.3815385eb4244p-1, 0x1.3bb2570fbe872p-1, 0x1.3f5a2c1f8bbd9p-1,
    0x1.430cd74f6d478p-1, 0x1.46ca78bed6b59p-1, 0x1.4a9330ec74b47p-1, 0x1.4e6720b747525p-1,
    0x1.5246695fbf8a3p-1, 0x1.56312c88e01ccp-1, 0x1.5a278c3961c22p-1, 0x1.5e29aadcdabd6p-1,
    0x1.6237ab44e9dc5p-1, 0x1.6651b0aa64edep-1, 0x1.6a77deae8ab8ap-1, 0x1.6eaa595c387cbp-1,
    0x1.72e94529230b1p-1, 0x1.7734c6f7137ccp-1, 0x1.7b8d041527951p-1, 0x1.7ff2224115d9ap-1,
    0x1.846447a8756adp-1, 0x1.88e39aea09a89p-1, 0x1.8d70431711adcp-1, 0x1.920a67b49bae4p-1,
    0x1.96b230bcdc434p-1, 0x1.9b67c6a089b0bp-1, 0x1.a02b52483b30ap-1, 0x1.a4fcfd15cc4fdp-1,
    0x1.a9dcf0e5c4677p-1, 0x1.aecb5810c240cp-1, 0x1.b3c85d6cebeebp-1, 0x1.b8d42c4f62e99p-1,
    0x1.bdeef08dbc7a4p-1, 0x1.c318d67f7e80fp-1, 0x1.c8520affa0a4bp-1, 0x1.cd9abb6e11f8bp-1,
    0x1.d2f315b143251p-1, 0x1.d85b4837b51f4p-1, 0x1.ddd381f98c813p-1, 0x1.e35bf27a298b9p-1,
    0x1.e8f4c9c9c4e1bp-1, 0x1.ee9e3887110cfp-1, 0x1.f4586fe0e0d60p-1, 0x1.fa23a197d2819p-1,
    0x1.0000000000000p+0, 0x1.02f6df015a0f1p+0, 0x1.05f687901262cp+0, 0x1.08ff13b8992e5p+0,
    0x1.0c109dd4962a0p+0, 0x1.0f2b408bcd790p+0, 0x1.124f16d507359p+0, 0x1.157c3bf6f9ab8p+0,
    0x1.18b2cb8936492p+0, 0x1.1bf2e175194e8p+0, 0x1.1f3c99f6bc436p+0, 0x1.2290119deb3b9p+0,
    0x1.25ed654f1cf27p+0, 0x1.2954b2446dc63p+0, 0x1.2cc6160e9d9acp+0, 0x1.3041ae9610ad9p+0,
    0x1.33c79a1bd3625p+0, 0x1.3757f73aa1125p+0, 0x1.3af2e4e7ede68p+0, 0x1.3e988274f3c5cp+0,
    0x1.4248ef8fc2604p+0, 0x1.46044c4452618p+0, 0x1.49cab8fd9bd1fp+0, 0x1.4d9c5686afb19p+0,
    0x1.5179460bd4d61p+0, 0x1.5561a91ba8144p+0, 0x1.5955a1a83fc11p+0, 0x1.5d55520852917p+0,
    0x1.6160dcf861e50p+0, 0x1.6578659be784fp+0, 0x1.699c0f7e86e10p+0, 0x1.6dcbfe9541d5cp+0,
    0x1.7208573fb105fp+0, 0x1.76513e493fd19p+0, 0x1.7aa6d8ea6bf63p+0, 0x1.7f094cca08e1cp+0,
    0x1.8378bffe86c52p+0, 0x1.87f5590f3d6eep+0, 0x1.8c7f3ef5bafbbp+0, 0x1.9116991f1666bp+0,
    0x1.95bb8f6d46053p+0, 0x1.9a6e4a3879fa1p+0, 0x1.9f2ef2507aab9p+0, 0x1.a3fdb0fe0b48cp+0,
    0x1.a8dab00450690p+0, 0x1.adc619a23ad36p+0, 0x1.b2c01893f678fp+0, 0x1.b7c8d8145daecp+0,
    0x1.bce083de70b53p+0, 0x1.c207482ed1974p+0, 0x1.c73d51c54470ep+0, 0x1.cc82cde634281p+0,
    0x1.d1d7ea5c3ba5dp+0, 0x1.d73cd579b39e1p+0, 0x1.dcb1be1a44f0cp+0, 0x1.e236d3a47fb60p+0,
    0x1.e7cc460b76feep+0, 0x1.ed7245d0615c0p+0, 0x1.f32904043e364p+0, 0x1.f8f0b2498008ep+0,
    0x1.fec982d5bb8b0p+0, 0x1.0259d439adeb7p+1, 0x1.0557ab41adcf4p+1, 0x1.085e607f81bdfp+1,
    0x1.0b6e0e3cd6b64p+1, 0x1.0e86cf1146c37p+1, 0x1.11a8bde33ffd3p+1, 0x1.14d3f5e8ee33bp+1,
    0x1.180892a92751bp+1, 0x1.1b46affc5a797p+1, 0x1.1e8e6a0d81e86p+1, 0x1.21dfdd5b17a62p+1,
    0x1.253b26b80d0a1p+1, 0x1.28a0634cc51e3p+1, 0x1.2c0fb09811e7fp+1, 0x1.2f892c7034a03p+1,
    0x1.330cf503e0e31p+1, 0x1.369b28db42dedp+1, 0x1.3a33e6d9088ddp+1, 0x1.3dd74e3b6e00dp+1,
    0x1.41857e9d4cc5fp+1, 0x1.453e97f72e73ap+1, 0x1.4902baa062614p+1, 0x1.4cd2075016974p+1,
    0x1.50ac9f1e74005p+1, 0x1.5492a385bde46p+1, 0x1.5884366374b85p+1, 0x1.5c8179f97c4b9p+1,
    0x1.608a90ef455d6p+1, 0x1.649f9e52faa53p+1, 0x1.68c0c59ab1564p+1, 0x1.6cee2aa59d2aep+1,
    0x1.7127f1bd47ffep+1, 0x1.756e3f96cd0cap+1, 0x1.79c1395417c11p+1, 0x1.7e21048526550p+1,
    0x1.828dc7295013ap+1, 0x1.8707a7b08f6e1p+1, 0x1.8b8eccfccfe0dp+1, 0x1.90235e633fb6dp+1,
    0x1.94c583ada5b53p+1, 0x1.9975651bbabcfp+1, 0x1.9e332b64876bcp+1, 0x1.a2feffb7c5cabp+1,
    0x1.a7d90bbf4714bp+1, 0x1.acc179a05da10p+1, 0x1.b1b873fd4affcp+1, 0x1.b6be25f6b2522p+1,
    0x1.bbd2bb2d0eeedp+1, 0x1.c0f65fc22f5a3p+1, 0x1.c629405ab4a3fp+1, 0x1.cb6b8a1f96344p+1,
    0x1.d0bd6abfaa16ep+1, 0x1.d61f107131d0cp+1, 0x1.db90a9f36bce8p+1, 0x1.e112669029783p+1,
    0x1.e6a4761d69f9cp+1, 0x1.ec4708fef9cc0p+1, 0x1.f1fa5028170ebp+1, 0x1.f7be7d1d1abf8p+1,
    0x1.fd93c1f526de1p+1, 0x1.01bd28adecc5bp+2, 0x1.04b92f4982991p+2, 0x1.07be0eba36e47p+2,
    0x1.0acbe139c59d8p+2, 0x1.0de2c14fa8852p+2, 0x1.1102c9d1fd9afp+2, 0x1.142c15e6703b9p+2,
    0x1.175ec10324f37p+2, 0x1.1a9ae6efa80b0p+2, 0x1.1de0a3c5ded75p+2, 0x1.213013f2fbd4fp+2,
    0x1.2489543875974p+2, 0x1.27ec81ad00935p+2, 0x1.2b59b9bd8bcfdp+2, 0x1.2ed11a2e4080cp+2,
    0x1.3252c11b849a8p+2, 0x1.35deccfb0061ep+2, 0x1.39755c9ca7050p+2, 0x1.3d168f2bc2431p+2,
    0x1.40c28430012e8p+2, 0x1.44795b8e8a119p+2, 0x1.483b358b0f7eap+2, 0x1.4c0832c8e895fp+2,
    0x1.4fe0744c2c8a4p+2, 0x1.53c41b7ad16d9p+2, 0x1.57b34a1dce50bp+2, 0x1.5bae226240be1p+2,
    0x1.5fb4c6da959b2p+2, 0x1.63c75a7fb5798p+2, 0x1.67e600b234626p+2, 0x1.6c10dd3b8526dp+2,
    0x1.7048144f303e2p+2, 0x1.748bca8c0e3f0p+2, 0x1.78dc24fd85fbep+2, 0x1.7d39491cce4f2p+2,
    0x1.81a35cd233a01p+2, 0x1.861a8676612d8p+2, 0x1.8a9eecd3ae290p+2, 0x1.8f30b7276ead1p+2,
    0x1.93d00d2348997p+2, 0x1.987d16ee8c633p+2, 0x1.9d37fd2791e1ap+2, 0x1.a200e8e519270p+2,
    0x1.a6d803b7af6cfp+2, 0x1.abbd77ab18241p+2, 0x1.b0b16f47ba32dp+2, 0x1.b5b41594116cbp+2,
    0x1.bac5961624538p+2, 0x1.bfe61cd4fe299p+2, 0x1.c515d65a2d66ep+2, 0x1.ca54efb3469c0p+2,
    0x1.cfa396736bcdep+2, 0x1.d501f8b4d85c1p+2, 0x1.da70451a717a8p+2, 0x1.dfeeaad15b500p+2,
    0x1.e57d599292c5bp+2, 0x1.eb1c81a48c12cp+2, 0x1.f0cc53dcd6196p+2, 0x1.f68d01a1c29a0p+2,
    0x1.fc5ebcec13542p+2, 0x1.0120dc24560e8p+3, 0x1.041b136d24fe7p+3, 0x1.071e1e2d9fb1fp+3,
    0x1.0a2a168f9ac0cp+3, 0x1.0d3f170a79688p+3, 0x1.105d3a6413755p+3, 0x1.13849bb19dd20p+3,
    0x1.16b5565895cc7p+3, 0x1.19ef860faf10cp+3, 0x1.1d3346dfc466fp+3, 0x1.2080b524cb3b8p+3,
    0x1.23d7ed8ec9f75p+3, 0x1.27390d22d133ap+3, 0x1.2aa4313bf7d0ep+3, 0x1.2e19778c59f75p+3,
    0x1.3198fe1e1b0d2p+3, 0x1.3522e3546aa84p+3, 0x1.38b745ec8c85dp+3, 0x1.3c5644fee3911p+3,
    0x1.4000000000000p+3,
};

} // namespace

// Returns the linear factor for an amplitude level in dB. For grid levels the result is the same
// double on every C library. For any other level it is whatever std::pow gives, which may differ
// in the last bit between libraries. The step is found by adding 0.5 and taking the floor, so
// halves round upward.
double decibelsToGain(double decibels) noexcept {
    // On the grid when a whole number of 0.1 dB steps k gives back exactly the
    // level that k * 0.1 makes (how level lists are built); NaN fails every test.
    const double step = std::floor(decibels * 10.0 + 0.5);
    // The range test runs on the double before any cast, so huge values, infinities and NaN never
    // reach static_cast<int>, where their conversion would be undefined; NaN fails both
    // comparisons. Example: -20.0 gives floor(-200.0 + 0.5) = floor(-199.5) = -200, the lowest
    // step still accepted. By contrast, 20.1 gives step 201 and falls through to std::pow.
    if (step >= -kGridSteps && step <= kGridSteps) {
        // The conversion is exact here, because step is a whole number within ±200.
        const int k = static_cast<int>(step);
        // Rounding alone would also admit levels that are merely near a grid point. This exact
        // comparison keeps the table for values equal to k * 0.1 as a double computes it. Example:
        // 3 * 0.1 evaluates to 0.30000000000000004, matches, and returns index 203. The literal
        // 0.3 is a different double, so it fails here and goes to std::pow. Negative zero gives
        // step 0 and compares equal to 0 * 0.1, so it gets the 0 dB entry.
        if (k * 0.1 == decibels)
            return kGridGains[k + kGridSteps];
    }
    // This branch handles off-grid, out-of-range and NaN levels. A NaN argument comes back as NaN,
    // large positive levels overflow to infinity, and very negative ones underflow toward zero.
    return std::pow(10.0, decibels * 0.05);
}

} // namespace spl
