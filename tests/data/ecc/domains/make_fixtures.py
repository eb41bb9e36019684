import os
import sys
out=sys.argv[1] if len(sys.argv) > 1 else '.'
os.makedirs(out,exist_ok=True)
def H(s): return int(s.replace(' ',''),16)
# brainpoolP256r1 as printed by: openssl ecparam -name brainpoolP256r1 -param_enc explicit -text -noout
bp=dict(p=H('a9fb57dba1eea9bc3e660a909d838d726e3bf623d52620282013481d1f6e5377'),
 A=H('7d5a0975fc2c3057eef67530417affe7fb8055c126dc5c6ce94a4b44f330b5d9'),
 B=H('26dc5c6ce94a4b44f330b5d9bbd77cbf958416295cf7e1ce6bccdc18ff8c07b6'),
 q=H('a9fb57dba1eea9bc3e660a909d838d718c397aa3b561a6f7901e0e82974856a7'),
 x=H('8bd2aeb9cb7e57cb2c4b482ffc81b7afb9de27e1e3bd23c23a4453bd9ace3262'),
 y=H('547ef835c3dac4fd97f8461a14611dc9c27745132ded8e545c1d54c72f046997'))
s253=dict(A=H('DEADBEEF 15BADF00 DDEADBEE F15BADF0 0DDEADBE EFDEADBE EFDEADBE EFDEADBE'),
 B=H('0DEADBEE F15BADF0 0DDEADBE EF15BADF 00BADF00 DBADF00D BADF00DB ADF00E52'),
 p=H('1192C2E3 4A93083F AE40C0B6 D2669AE5 2B14C884 4368D0C1 0A9AC65C 1AE5F903'),
 q=H('1192C2E3 4A93083F AE40C0B6 D2669AE5 55D812FB 557FD38C 61B363BB EEC17731'),
 x=H('0badf00d badf00db adf00dba df00dbb0'),
 y=H('05602b4e 978a750f 400c44c1 e46833ea cc9aa44b 2796de57 5d2e6f90 1990187f'))
s1024=dict(A=H('b0b00ad0 2e500a11 ce00b0b0 0ad02e50 0a11ce00 b0b00ad0 2e500a11 ce00b0b0 0ad02e50 0a11ce00 b0b00ad0 2e500a11 ce00b0b0 0ad02e50 0a11ce00 b0b00ad0 2e500a11 ce00b0b0 0ad02e50 0a11ce00 b0b00ad0 2e500a11 ce00b0b0 0ad02e50 0a11ce00 b0b00ad0 2e500a11 ce00b0b0 0ad02e50 0a11ce00 00000000 00000000'),
 B=H('de500150 0dead000 0ae50015 00900d00 00f1ea50 01500be5 40000f1e a5001500 c0010000 f1ea5ff1 5ff25a5a fe000000 00000000 00000000 00000000 06c06c05 7a813fe4 fc86eea7 9422c2f4 2581b924 c73626b3 5043223f 6c24edb1 b0000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000163'),
 p=H('deadbeef 001500ba d00f00d0 0deadbee f001500b ad00f00d 00deadbe ef001500 bad00f00 d00deadb eef00150 0bad00f0 0d00dead beef0015 00bad00f 00d00dea dbeef001 500bad00 f00d00de adbeef00 1500bad0 0f00d00d eadbeef0 01500bad 00f00d00 deadbeef 001500ba d00f00d0 0deadbee f001500b ad00f00d 00000553'),
 q=H('deadbeef 001500ba d00f00d0 0deadbee f001500b ad00f00d 00deadbe ef001500 bad00f00 d00deadb eef00150 0bad00f0 0d00dead beef0015 00bad00f 00d00dea 795ed366 5842e7c5 bbe6164c 8694f28b fecbbdcc af14eb1d 029be828 68f7167e e3d34921 26a4eee7 2ff26a1a 9461187a 59b40cc8 bcfbe87a f0405c66 f562d68d'),
 x=H('0de5ff15 ffdeadff ffae5ff1 5ff900df ffff1ea5 ff15ffbe 54fffff1 ea5ff15f fc001fff ff1ea5ff 15ff25a5 afe00000 00de5ff1 5ffdeadf fffae5ff 15ff900d fffff1ea 5ff15ffb e54fffff 1ea5ff15 ffc001ff fff1ea5f f15ff25a 5afe0000 000deadb eef15bad f00d0040 0a11ce00 a2d00b0b 00000000 00000000 00000001'),
 y=H('26f3cec2 a668d0d3 262431b8 3d8324cb 8314c306 a7e619c4 0cd25964 492c5dbc f2a179da 1d75c175 8a158939 c351c4cf cab76957 5fc6c4c3 1e9505ce 161d800c 7b492558 13c3190a 5595b5f6 a7514a60 f8efc8b9 eef49c4c b1c536cb ba81e3bf 81816790 d45b71b1 4c886c00 915e2c91 80a6a249 eec84097 c3cd8f85 eb0d05fd'))
v768=dict(p=H('fb000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000 000000e7'),
 B=H('de5ff15f fdeadfff fae5ff15 ff900dff fff1ea5f f15ffbe5 4fffff1e a5ff15ff c001ffff f1ea5ff1 5ff25a5a fe000000 0000f000 0000d672 c90d27a8 070266ee 8fc8e4b0 16d9ec4f 0edbef9a bd2dfd1e 8c429db5 e2c40000 00000000 00000185'),
 q=H('faffffff ffffffff ffffffff ffffffff ffffffff ffffffff ffffffff ffffffff ffffffff ffffffff ffffffff ffffffff 823dec7f 8ef180dc 44c9e5cd 2c1e351b 51faf527 79db9dec c9a3e13d 526b0eb2 b1816ddd 401d83de 0dd0f399 9de2fc4f'),
 x=H('de5ff15f fdeadfff fae5ff15 ff900dff fff1ea5f f15ffbe5 4fffff1e a5ff15ff c001ffff f1ea5ff1 5ff25a5a fede5ff1 5ffdeadf fffae5ff 15ff900d fffff1ea 5ff15ffb e54fffff 1ea5ff15 ffc001ff fff1ea5f f15ff25a 5afeffff ffffffff'),
 y=H('0559cdf3 dc6b1e8e 0364eb9b dac0b9b7 2e714c2a 6e14a2cc 9a188a4e 6f67599b 83886d1c df4e1272 f282c51b 2bfee63f 425f210a 7f5b80de 67d1d64a 19bb8f4e 1739d16a cf3635ef c7a8ff68 40f93f0d 4c6e6be5 298275b2 bad0b84a ef2dec95'))
v768['A']=v768['p']-3
toy=dict(p=10007,A=4896,B=354,q=10067,x=2,y=332)
for d in (bp,s253,s1024,v768,toy):
    d['A']%=d['p']; d['B']%=d['p']
    assert (d['y']**2-(d['x']**3+d['A']*d['x']+d['B']))%d['p']==0
def hx(v):
    if v==0: return '0'
    s='%x'%v
    if len(s)%2: s='0'+s
    return s
def rec(name,d):
    return ('ID: %s \nMODUL: %s \ncoeff_A: %s \ncoeff_B: %s \nq_MODUL: %s \nX0: %s \nY0: %s \n \n' %
        (name,hx(d['p']),hx(d['A']),hx(d['B']),hx(d['q']),hx(d['x']),hx(d['y'])))
builtins=[('p256r1',bp),('stretchdom_253',s253),('velmor_768_1',v768),('stretchdom_1024',s1024)]
open(out+'/builtin_list.els','w').write(' \n'+''.join(rec(n,d) for n,d in builtins)+' END ')
open(out+'/toy_10007.els','w').write(' \n'+rec('toy_10007',toy)+' END ')
def pairs(v, sep=' '):
    s=hx(v); return sep.join(s[i:i+2] for i in range(0,len(s),2))
def elps(name,d,run=False):
    f=lambda v: (hx(v) if run else pairs(v))
    return ('ID: %s\nMODUL: %s ;\ncoeff_A: %s ;\ncoeff_B: %s ;\nq_MODUL: %s ;\nX0: %s ;\nY0: %s\n' %
        (name,f(d['p']),f(d['A']),f(d['B']),f(d['q']),f(d['x']),f(d['y'])))
open(out+'/p256r1_pairs.elps','w').write(elps('p256r1',bp))
open(out+'/p256r1_run.elps','w').write(elps('p256r1',bp,True))
open(out+'/toy_10007.elps','w').write(elps('toy_10007',toy))
# base point off the curve by one unit in y
bad=dict(toy); bad['y']=toy['y']+1
open(out+'/toy_10007_bad_y.elps','w').write(elps('toy_10007',bad))
badbp=dict(bp); badbp['y']=bp['y']+1
open(out+'/p256r1_bad_y.elps','w').write(elps('p256r1_bad',badbp))
# p = 1 mod 4: 10009 is prime and 1 mod 4
p1=dict(p=10009,A=3,B=7,q=10037,x=2,y=5)
open(out+'/p_1mod4_bad_point.elps','w').write(elps('p_1mod4',p1))
