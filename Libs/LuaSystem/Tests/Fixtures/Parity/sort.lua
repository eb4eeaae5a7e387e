local t = {5, 2, 8, 1, 9, 3}
table.sort(t) print(table.concat(t, " "))
table.sort(t, function(a, b) return a > b end) print(table.concat(t, " "))
local words = {"pear", "Apple", "fig", "banana"}
table.sort(words) print(table.concat(words, ","))
table.sort(words, function(a, b) return #a < #b end) print(words[1], words[4])
local list = {} for i = 1, 5 do table.insert(list, i * i) end
table.insert(list, 1, 0) print(table.concat(list, ","), table.remove(list), table.remove(list, 1), #list)
print(table.maxn({1, 2, [10] = 3}), #{1, 2, 3, nil}, select("#", unpack({1, 2, 3})))
print(pcall(table.sort, {1, "x"}))
