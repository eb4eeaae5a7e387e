local function count(...) return select("#", ...) end
print(count(), count(nil), count(nil, nil), count(1, nil, 3))
local function tail(...) return select(2, ...) end
print(tail(1, 2, 3), select(-1, 1, 2, 3))
local function pack(...) return {n = select("#", ...), ...} end
local p = pack(1, nil, 3) print(p.n, p[1], p[2], p[3])
local function sum(...) local s = 0 for i = 1, select("#", ...) do s = s + (select(i, ...)) end return s end
print(sum(1, 2, 3, 4.5))
print(unpack({1, 2, 3}, 2), unpack({1, 2, 3}, 2, 3), (unpack({7, 8})))
print(pcall(select, 0, 1))
local function multi() return 1, 2 end
print(multi(), multi())
print(({multi(), multi()})[3], #{multi(), (multi())})
